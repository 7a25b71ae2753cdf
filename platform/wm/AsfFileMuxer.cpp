#include "platform/wm/AsfFileMuxer.h"

#include <cstdio>

namespace trackfuse::wm {

namespace {

// Everything written reached the file: avio keeps the first write error.
bool FlushedWithoutError(AVIOContext* pb) {
  avio_flush(pb);
  return pb->error == 0;
}

} // namespace

std::unique_ptr<AsfFileMuxer> AsfFileMuxer::Create(const std::string& sPathUtf8,
                                                   const AVCodecContext& encoder) {
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "asf", nullptr) < 0 || !raw) return nullptr;
  AvMuxerContextPtr context(raw);
  // Bit-exact: no creation time and no "encoder" tag of the library's own.
  context->flags |= AVFMT_FLAG_BITEXACT;
  // Each ASF packet goes out as it is made: the file's size follows the
  // samples written, and a full disk fails the write that met it.
  context->flush_packets = 1;
  AVStream* stream = avformat_new_stream(context.get(), nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, &encoder) < 0) return nullptr;
  stream->time_base = encoder.time_base;
  // The explicit protocol keeps a ':' in the name from choosing another one.
  if (avio_open(&context->pb, ("file:" + sPathUtf8).c_str(), AVIO_FLAG_WRITE) < 0) return nullptr;
  if (avformat_write_header(context.get(), nullptr) < 0 || !FlushedWithoutError(context->pb)) {
    context.reset();
    std::remove(sPathUtf8.c_str());
    return nullptr;
  }
  return std::unique_ptr<AsfFileMuxer>(
      new AsfFileMuxer(std::move(context), encoder.time_base, sPathUtf8));
}

AsfFileMuxer::AsfFileMuxer(AvMuxerContextPtr context, AVRational encoderTimeBase,
                           std::string sPathUtf8)
    : context_(std::move(context)), sPath_(std::move(sPathUtf8)),
      encoderTimeBase_(encoderTimeBase) {}

AsfFileMuxer::~AsfFileMuxer() = default;

bool AsfFileMuxer::Write(AVPacket& packet) {
  if (!context_) return false;
  packet.stream_index = 0;
  av_packet_rescale_ts(&packet, encoderTimeBase_, context_->streams[0]->time_base);
  return av_write_frame(context_.get(), &packet) >= 0 && context_->pb->error == 0;
}

bool AsfFileMuxer::Finish() {
  if (!context_) return false;
  bool bWhole = av_write_trailer(context_.get()) >= 0;
  bWhole = FlushedWithoutError(context_->pb) && bWhole;
  bWhole = avio_closep(&context_->pb) >= 0 && bWhole;
  context_.reset();
  return bWhole;
}

void AsfFileMuxer::Discard() {
  if (!context_) return;
  context_.reset();
  std::remove(sPath_.c_str());
}

} // namespace trackfuse::wm
