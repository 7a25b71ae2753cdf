#include "platform/acm/ffmpeg/FfmpegDecodeCodec.h"

#include <algorithm>
#include <cstring>

#include "platform/wave/CodedFormatRecord.h"

namespace trackfuse {

namespace {

constexpr int kPcmBytes = 2;
// Coded bytes per packet at most when blocks are small (G.711's are one
// frame of samples): whole blocks, as a WAV demuxer hands them over.
constexpr size_t kPacketBytes = 4096;
// Bytes given to the parser per call.
constexpr size_t kStagingBytes = 4096;

size_t WholeBlocks(size_t cb, uint32_t cbBlock) { return cb - cb % cbBlock; }

} // namespace

std::unique_ptr<FfmpegDecodeCodec> FfmpegDecodeCodec::Create(const WAVEFORMATEX& src,
                                                             AVCodecID decoderId,
                                                             const DecodeGeometry& geometry) {
  if (geometry.cbBlock == 0 || geometry.nSamplesPerBlock == 0) return nullptr;
  const AVCodec* decoder = avcodec_find_decoder(decoderId);
  if (!decoder) return nullptr;
  AvCodecContextPtr context(avcodec_alloc_context3(decoder));
  if (!context) return nullptr;
  context->sample_rate = static_cast<int>(src.nSamplesPerSec);
  av_channel_layout_default(&context->ch_layout, src.nChannels);
  context->block_align = src.nBlockAlign;
  context->bits_per_coded_sample = src.wBitsPerSample;
  context->bit_rate = int64_t{src.nAvgBytesPerSec} * 8;
  // The record's extra bytes, as a WAV demuxer passes them.
  if (src.cbSize > 0) {
    context->extradata =
        static_cast<uint8_t*>(av_mallocz(src.cbSize + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata) return nullptr;
    std::memcpy(context->extradata, ExtraBytes(src), src.cbSize);
    context->extradata_size = src.cbSize;
  }
  if (avcodec_open2(context.get(), decoder, nullptr) < 0) return nullptr;
  auto codec =
      std::unique_ptr<FfmpegDecodeCodec>(new FfmpegDecodeCodec(src, geometry, std::move(context)));
  if (!codec->frame_ || !codec->packet_ || (geometry.bParsed && !codec->ResetParser()))
    return nullptr;
  return codec;
}

FfmpegDecodeCodec::FfmpegDecodeCodec(const WAVEFORMATEX& src, const DecodeGeometry& geometry,
                                     AvCodecContextPtr context)
    : geometry_(geometry), nSamplesPerSec_(src.nSamplesPerSec), nChannels_(src.nChannels),
      cbPcmFrame_(uint32_t{src.nChannels} * kPcmBytes), context_(std::move(context)),
      frame_(av_frame_alloc()), packet_(av_packet_alloc()) {
  if (geometry_.bParsed) staging_.assign(kStagingBytes + AV_INPUT_BUFFER_PADDING_SIZE, 0);
}

bool FfmpegDecodeCodec::ResetParser() {
  parser_.reset(av_parser_init(context_->codec_id));
  return parser_ != nullptr;
}

uint64_t FfmpegDecodeCodec::MaxDestinationBytes(uint64_t cbSource) const {
  const uint64_t nBlocks = (cbSource + geometry_.cbBlock - 1) / geometry_.cbBlock;
  return fifo_.Size() +
         (nBlocks * geometry_.nSamplesPerBlock + geometry_.nCarriedSamples) * cbPcmFrame_;
}

uint64_t FfmpegDecodeCodec::MaxSourceBytes(uint64_t cbDestination) const {
  const uint64_t nHeld = (fifo_.Size() + cbPcmFrame_ - 1) / cbPcmFrame_;
  const uint64_t nRoom = cbDestination / cbPcmFrame_;
  if (nRoom <= nHeld + geometry_.nCarriedSamples) return 0;
  return (nRoom - nHeld - geometry_.nCarriedSamples) / geometry_.nSamplesPerBlock *
         geometry_.cbBlock;
}

void FfmpegDecodeCodec::Reset() {
  avcodec_flush_buffers(context_.get());
  if (parser_) ResetParser();
  fifo_.Clear();
}

MMRESULT FfmpegDecodeCodec::Convert(AcmConvertIo& io, uint32_t fdwConvert) {
  io.cbSrcUsed = io.cbDstUsed = 0;
  if (geometry_.bParsed && !parser_) return MMSYSERR_ERROR;
  fifo_.Drain(io);
  // Source is taken only while its output has somewhere to go.
  size_t cbUsed = 0;
  const size_t cbWhole = WholeBlocks(io.cbSrc, geometry_.cbBlock);
  while (cbUsed < cbWhole && fifo_.Empty()) {
    const size_t cbPacket =
        std::min(cbWhole - cbUsed,
                 std::max<size_t>(WholeBlocks(kPacketBytes, geometry_.cbBlock), geometry_.cbBlock));
    Feed(io.pbSrc + cbUsed, cbPacket, io);
    cbUsed += cbPacket;
  }
  io.cbSrcUsed = static_cast<uint32_t>(cbUsed);
  if ((fdwConvert & ACM_STREAMCONVERTF_END) && cbUsed == cbWhole) {
    EndSignal(io.pbSrc + cbUsed, io.cbSrc - cbUsed, io);
    io.cbSrcUsed = io.cbSrc;
  }
  if (geometry_.bParsed && !parser_) return MMSYSERR_ERROR;
  return MMSYSERR_NOERROR;
}

void FfmpegDecodeCodec::Feed(const uint8_t* pb, size_t cb, AcmConvertIo& io) {
  if (geometry_.bParsed)
    FeedParser(pb, cb, io);
  else
    Decode(pb, static_cast<int>(cb), io);
}

void FfmpegDecodeCodec::FeedParser(const uint8_t* pb, size_t cb, AcmConvertIo& io) {
  // cb == 0 flushes the parser's last frame.
  do {
    const size_t cbChunk = std::min(cb, kStagingBytes);
    if (cbChunk) std::memcpy(staging_.data(), pb, cbChunk);
    const uint8_t* pbLeft = staging_.data();
    int cbLeft = static_cast<int>(cbChunk);
    for (;;) {
      uint8_t* pbFrame = nullptr;
      int cbFrame = 0;
      const int cbTaken =
          av_parser_parse2(parser_.get(), context_.get(), &pbFrame, &cbFrame,
                           cbChunk ? pbLeft : nullptr, cbLeft, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (cbTaken < 0) break;
      pbLeft += cbTaken;
      cbLeft -= cbTaken;
      if (cbFrame > 0) Decode(pbFrame, cbFrame, io);
      if (cbLeft <= 0 || (cbTaken == 0 && cbFrame == 0)) break;
    }
    pb += cbChunk;
    cb -= cbChunk;
  } while (cb > 0);
}

void FfmpegDecodeCodec::Decode(const uint8_t* pb, int cb, AcmConvertIo& io) {
  // Not reference-counted: FFmpeg copies the bytes into a padded buffer of
  // its own, so it never reads past the caller's.
  packet_->data = const_cast<uint8_t*>(pb);
  packet_->size = pb ? cb : 0;
  const int sent = avcodec_send_packet(context_.get(), pb ? packet_.get() : nullptr);
  packet_->data = nullptr;
  packet_->size = 0;
  // A block the decoder refuses is skipped; decoding goes on with the next.
  if (sent < 0 && sent != AVERROR(EAGAIN)) return;
  for (;;) {
    const int received = avcodec_receive_frame(context_.get(), frame_.get());
    if (received < 0) break; // wants more, drained, or a corrupt block skipped
    Deliver(*frame_, io);
    av_frame_unref(frame_.get());
  }
}

void FfmpegDecodeCodec::Deliver(const AVFrame& frame, AcmConvertIo& io) {
  // A frame of another rate or channel count (a broken or spliced stream)
  // does not belong to this signal.
  if (frame.ch_layout.nb_channels != nChannels_ ||
      static_cast<uint32_t>(frame.sample_rate) != nSamplesPerSec_ || frame.nb_samples <= 0)
    return;
  const size_t cbOut = size_t{cbPcmFrame_} * static_cast<size_t>(frame.nb_samples);
  const auto format = static_cast<AVSampleFormat>(frame.format);
  if (format == AV_SAMPLE_FMT_S16) {
    fifo_.Deliver(frame.data[0], cbOut, io);
    return;
  }
  if (!converter_ || converterFrom_ != format) {
    converter_ = SampleFormatConverter::Create(format, AV_SAMPLE_FMT_S16, nChannels_,
                                               static_cast<int>(nSamplesPerSec_));
    converterFrom_ = format;
    if (!converter_) return;
  }
  if (pcm_.size() < cbOut) pcm_.resize(cbOut);
  uint8_t* planes[] = {pcm_.data()};
  if (converter_->Convert(frame.extended_data, planes, frame.nb_samples))
    fifo_.Deliver(pcm_.data(), cbOut, io);
}

void FfmpegDecodeCodec::EndSignal(const uint8_t* pbTail, size_t cbTail, AcmConvertIo& io) {
  // The short last block decodes as far as the decoder reads a short packet.
  if (cbTail > 0) Decode(pbTail, static_cast<int>(cbTail), io);
  if (parser_) FeedParser(nullptr, 0, io);
  Decode(nullptr, 0, io);
  // Whatever comes next is a new signal.
  avcodec_flush_buffers(context_.get());
  if (parser_) ResetParser();
}

} // namespace trackfuse
