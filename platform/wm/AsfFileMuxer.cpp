#include "platform/wm/AsfFileMuxer.h"

#include <cerrno>

namespace trackfuse::wm {

namespace {

constexpr int kIoBufferBytes = 32 * 1024;
constexpr AVRational k100ns = {1, 10000000};

int AvioError(const OutputFile& file) { return AVERROR(file.Fault() ? file.Fault() : EIO); }

int WriteToFile(void* opaque, uint8_t* pb, int cb) {
  auto& file = *static_cast<OutputFile*>(opaque);
  return file.Write(pb, static_cast<size_t>(cb)) ? cb : AvioError(file);
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence) {
  auto& file = *static_cast<OutputFile*>(opaque);
  if (whence & AVSEEK_SIZE) {
    uint64_t cb = 0;
    return file.Size(cb) ? static_cast<int64_t>(cb) : AvioError(file);
  }
  const auto at = file.Seek(offset, whence & ~AVSEEK_FORCE);
  return at ? static_cast<int64_t>(*at) : AvioError(file);
}

} // namespace

void AsfFileMuxer::AvioContextFree::operator()(AVIOContext* p) const noexcept {
  av_freep(&p->buffer);
  avio_context_free(&p);
}

std::unique_ptr<AsfFileMuxer> AsfFileMuxer::Create(OutputFile& file,
                                                   const AVCodecContext& encoder) {
  std::unique_ptr<AsfFileMuxer> muxer(new AsfFileMuxer(file, encoder));
  if (!muxer->Open(encoder)) return nullptr;
  return muxer;
}

AsfFileMuxer::AsfFileMuxer(OutputFile& file, const AVCodecContext& encoder)
    : file_(file), encoderTimeBase_(encoder.time_base),
      ticksPerSecond_(av_rescale_q(1, AVRational{1, 1}, encoder.time_base)),
      cnsFrame_(static_cast<uint64_t>(av_rescale_q(encoder.frame_size, encoder.time_base, k100ns))),
      nextRefreshPts_(ticksPerSecond_) {}

AsfFileMuxer::~AsfFileMuxer() = default;

bool AsfFileMuxer::Open(const AVCodecContext& encoder) {
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "asf", nullptr) < 0 || !raw) return false;
  context_.reset(raw);
  // Bit-exact: no creation time and no "encoder" tag of the library's own.
  context_->flags |= AVFMT_FLAG_BITEXACT | AVFMT_FLAG_CUSTOM_IO;
  // Each ASF packet goes out as it is made: the file's size follows the
  // samples written, and a full disk fails the write that met it.
  context_->flush_packets = 1;
  AVStream* stream = avformat_new_stream(context_.get(), nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, &encoder) < 0) return false;
  stream->time_base = encoder.time_base;

  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (!buffer) return false;
  io_.reset(
      avio_alloc_context(buffer, kIoBufferBytes, 1, &file_, nullptr, WriteToFile, SeekInFile));
  if (!io_) {
    av_free(buffer);
    return false;
  }
  context_->pb = io_.get();
  if (avformat_write_header(context_.get(), nullptr) < 0) return false;
  avio_flush(io_.get());
  if (!Healthy()) return false;
  tally_ = AsfHeaderTally::Read(file_);
  return true;
}

bool AsfFileMuxer::Healthy() const { return file_.Fault() == 0 && (!io_ || io_->error == 0); }

bool AsfFileMuxer::Write(AVPacket& packet) {
  if (!context_ || !Healthy()) return false;
  const int64_t pts = packet.pts;
  packet.stream_index = 0;
  av_packet_rescale_ts(&packet, encoderTimeBase_, context_->streams[0]->time_base);
  if (av_write_frame(context_.get(), &packet) < 0) return false;
  if (pts >= nextRefreshPts_) {
    nextRefreshPts_ = pts + ticksPerSecond_;
    return Refresh();
  }
  return Healthy();
}

bool AsfFileMuxer::Refresh() {
  avio_flush(io_.get());
  if (!Healthy()) return false;
  // Packets go out whole: what is on disk ends with one.
  return !tally_ || tally_->Record(file_, file_.Extent(), cnsFrame_);
}

bool AsfFileMuxer::Finish() {
  if (!context_) return false;
  const bool bHealthy = Healthy();
  // After a failure nothing more reaches the file, but the trailer still
  // frees what the muxer holds.
  if (!bHealthy && io_->error == 0) io_->error = AvioError(file_);
  const bool bTrailer = av_write_trailer(context_.get()) >= 0;
  const bool bWhole = bHealthy && bTrailer && Healthy();
  if (!bWhole) FinishFromDisk();
  context_.reset();
  io_.reset();
  return bWhole;
}

void AsfFileMuxer::FinishFromDisk() {
  uint64_t cbFile = 0;
  if (!tally_ || !file_.Size(cbFile)) return;
  const uint64_t cbWhole = tally_->WholePacketsEnd(cbFile);
  // A partial packet is cut off; a device node cannot be cut, nor needs it.
  if (cbWhole < cbFile && file_.IsRegular() && !file_.Truncate(cbWhole)) return;
  tally_->Record(file_, cbWhole, cnsFrame_);
}

} // namespace trackfuse::wm
