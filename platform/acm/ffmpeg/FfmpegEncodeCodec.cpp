/*
 * Feeds interleaved 16-bit PCM to a libavcodec encoder and passes the packets on to the caller.
 * Convert cuts the source into frames, EncodeFrame converts and sends each one, and ReceivePackets
 * hands what comes out to the fifo, which fills the caller's buffer and holds the overflow. Create
 * opens the encoder and builds the frame and converter, which later reopenings reuse. Once an end
 * has drained the encoder it takes no more frames, so the next EncodeFrame or Reset opens a fresh
 * context.
 */
#include "platform/acm/ffmpeg/FfmpegEncodeCodec.h"

#include <algorithm>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace trackfuse {

namespace {

constexpr int kPcmBytes = 2;

// Interleaved 16-bit where the encoder takes it, else its planar form, else
// the first format it lists.
AVSampleFormat EncoderSampleFormat(const AVCodec& encoder) {
  if (!encoder.sample_fmts) return AV_SAMPLE_FMT_S16;
  AVSampleFormat chosen = encoder.sample_fmts[0];
  // The search goes on after S16P because S16 may still follow: {S16P, S16} gives S16, {FLTP,
  // S16P} gives S16P.
  for (const AVSampleFormat* p = encoder.sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p) {
    if (*p == AV_SAMPLE_FMT_S16) return *p;
    if (*p == AV_SAMPLE_FMT_S16P) chosen = *p;
  }
  return chosen;
}

} // namespace

std::unique_ptr<FfmpegEncodeCodec>
FfmpegEncodeCodec::Create(const WAVEFORMATEX& dst,
                          std::shared_ptr<const CodedFormatDescriptor> descriptor) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(descriptor->EncoderName(dst));
  if (!encoder) return nullptr;
  auto codec = std::unique_ptr<FfmpegEncodeCodec>(
      new FfmpegEncodeCodec(dst, std::move(descriptor), encoder));
  if (!codec->OpenEncoder()) return nullptr;
  return codec;
}

// Copies cbSize bytes beyond the fixed structure, so those must be readable behind dst.
// descriptor_ is declared before geometry_ and so is already set when EncodeBlocks is called
// through it.
FfmpegEncodeCodec::FfmpegEncodeCodec(const WAVEFORMATEX& dst,
                                     std::shared_ptr<const CodedFormatDescriptor> descriptor,
                                     const AVCodec* encoder)
    : record_(reinterpret_cast<const uint8_t*>(&dst),
              reinterpret_cast<const uint8_t*>(&dst) + kWaveFormatExSize + dst.cbSize),
      descriptor_(std::move(descriptor)), encoder_(encoder),
      geometry_(descriptor_->EncodeBlocks(dst)), cbPcmFrame_(uint32_t{dst.nChannels} * kPcmBytes),
      packet_(av_packet_alloc()) {}

bool FfmpegEncodeCodec::OpenEncoder() {
  const auto& wfx = *reinterpret_cast<const WAVEFORMATEX*>(record_.data());
  bFramesSent_ = bDrained_ = false;
  nextPts_ = 0;
  context_.reset(avcodec_alloc_context3(encoder_));
  if (!context_ || !packet_) return false;
  context_->sample_rate = static_cast<int>(wfx.nSamplesPerSec);
  av_channel_layout_default(&context_->ch_layout, wfx.nChannels);
  context_->sample_fmt = EncoderSampleFormat(*encoder_);
  context_->time_base = AVRational{1, context_->sample_rate};
  AVDictionary* options = nullptr;
  descriptor_->ConfigureEncoder(wfx, *context_, options);
  const int opened = avcodec_open2(context_.get(), encoder_, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
  // and failure alike.
  av_dict_free(&options);
  if (opened < 0) {
    // A null context_ marks the encoder as closed: EncodeFrame then tries to open it again and
    // Drain has nothing to do.
    context_.reset();
    return false;
  }
  // The blocks the encoder writes must be the record's.
  if (geometry_.bPacketIsBlock && context_->block_align != wfx.nBlockAlign) {
    context_.reset();
    return false;
  }
  // On a reopening the frame, converter and frame size stay as they are, since the encoder and
  // record are the same.
  if (frame_) return true;

  bVariableFrames_ =
      context_->frame_size <= 0 || (encoder_->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
  // An encoder without a fixed frame size gets the descriptor's count, 1024 samples for G.711.
  nFrameSamples_ = bVariableFrames_ ? geometry_.nVariableFrameSamples
                                    : static_cast<uint32_t>(context_->frame_size);
  bShortLastFrame_ = bVariableFrames_ || (encoder_->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
  converter_ = SampleFormatConverter::Create(AV_SAMPLE_FMT_S16, context_->sample_fmt, wfx.nChannels,
                                             context_->sample_rate);
  AvFramePtr frame(av_frame_alloc());
  // Zero samples are refused because MaxDestinationBytes divides by the frame's size.
  if (nFrameSamples_ == 0 || !converter_ || !frame) return false;
  frame->format = context_->sample_fmt;
  frame->sample_rate = context_->sample_rate;
  frame->nb_samples = static_cast<int>(nFrameSamples_);
  if (av_channel_layout_copy(&frame->ch_layout, &context_->ch_layout) < 0 ||
      av_frame_get_buffer(frame.get(), 0) < 0)
    return false;
  // Stored last, so a set frame_ means the whole setup went through.
  frame_ = std::move(frame);
  return true;
}

uint32_t FfmpegEncodeCodec::SourceBlockBytes() const {
  // With variable frames one sample per channel is enough, so Convert can use up any whole number
  // of them.
  return bVariableFrames_ ? cbPcmFrame_ : nFrameSamples_ * cbPcmFrame_;
}

uint64_t FfmpegEncodeCodec::MaxDestinationBytes(uint64_t cbSource) const {
  const uint64_t cbFrame = uint64_t{nFrameSamples_} * cbPcmFrame_;
  // Rounds up, as a partial frame still makes a packet. For stereo G.711 a frame is 4096 source
  // bytes and at most 2048 coded ones, so 5000 source bytes count as two frames and 4096 bytes,
  // before held bytes and delay frames are added.
  const uint64_t nFrames = (cbSource + cbFrame - 1) / cbFrame;
  return fifo_.Size() + (nFrames + geometry_.nDelayFrames) * geometry_.nMaxPacketBytes;
}

uint64_t FfmpegEncodeCodec::MaxSourceBytes(uint64_t cbDestination) const {
  if (cbDestination <= fifo_.Size()) return 0;
  // The inverse, rounded down. For MP3 at 44.1 kHz, stereo and 128 kbit/s, a packet is at most 418
  // bytes and four frames are delay: 2500 bytes with nothing held fit 5 packets, which leaves one
  // frame of 1152 samples, or 4608 source bytes.
  const uint64_t nPackets = (cbDestination - fifo_.Size()) / geometry_.nMaxPacketBytes;
  if (nPackets <= geometry_.nDelayFrames) return 0;
  return (nPackets - geometry_.nDelayFrames) * nFrameSamples_ * cbPcmFrame_;
}

void FfmpegEncodeCodec::Reset() {
  fifo_.Clear();
  // An encoder that has taken nothing has no state to forget: START on a
  // fresh stream costs no reopening.
  if (bFramesSent_ || bDrained_ || !context_) OpenEncoder();
}

MMRESULT FfmpegEncodeCodec::Convert(AcmConvertIo& io, uint32_t fdwConvert) {
  io.cbSrcUsed = io.cbDstUsed = 0;
  // Held bytes are older than anything encoded now; if some remain, the loop below takes no
  // source.
  fifo_.Drain(io);
  const uint32_t cbBlock = SourceBlockBytes();
  const uint32_t cbFrame = nFrameSamples_ * cbPcmFrame_;
  // Source is taken only while its output has somewhere to go.
  uint32_t cbUsed = 0;
  while (fifo_.Empty() && io.cbSrc - cbUsed >= cbBlock) {
    const uint32_t cbLeft = io.cbSrc - cbUsed;
    // Fixed frames are taken whole, since cbBlock equals cbFrame there. Variable ones may be
    // shorter, cut to whole sample frames: 3001 stereo bytes give 3000 and leave 1.
    const uint32_t cbTake = std::min(cbFrame, cbLeft - cbLeft % cbPcmFrame_);
    if (!EncodeFrame(io.pbSrc + cbUsed, cbTake / cbPcmFrame_, io)) return MMSYSERR_ERROR;
    cbUsed += cbTake;
  }
  io.cbSrcUsed = cbUsed;
  // If held output stopped the loop with a block or more left, the end is not carried out in this
  // call, and cbSrcUsed shows what remains. A shorter rest is encoded and drained even then, as
  // the fifo keeps the overflow.
  if ((fdwConvert & ACM_STREAMCONVERTF_END) && io.cbSrc - cbUsed < cbBlock) {
    // Bytes short of a whole sample frame hold no sample.
    const uint32_t nTail = (io.cbSrc - cbUsed) / cbPcmFrame_;
    if (nTail > 0 && !EncodeFrame(io.pbSrc + cbUsed, nTail, io)) return MMSYSERR_ERROR;
    if (!Drain(io)) return MMSYSERR_ERROR;
    io.cbSrcUsed = io.cbSrc;
  }
  return MMSYSERR_NOERROR;
}

bool FfmpegEncodeCodec::EncodeFrame(const uint8_t* pbPcm, uint32_t nSamples, AcmConvertIo& io) {
  // A new signal after an ended one starts on a fresh encoder.
  if ((bDrained_ || !context_) && !OpenEncoder()) return false;
  // Writable at full size: a copy made for a reference the encoder still
  // holds must have room for a whole frame.
  frame_->nb_samples = static_cast<int>(nFrameSamples_);
  if (av_frame_make_writable(frame_.get()) < 0) return false;
  // With fixed frames of 320 samples and a tail of 100, the last 220 become silence, unless the
  // encoder takes a short last frame.
  const bool bPadded = nSamples < nFrameSamples_ && !bShortLastFrame_;
  frame_->nb_samples = static_cast<int>(bPadded ? nFrameSamples_ : nSamples);
  const uint8_t* in[] = {pbPcm};
  if (!converter_->Convert(in, frame_->extended_data, static_cast<int>(nSamples))) return false;
  if (bPadded)
    av_samples_set_silence(frame_->extended_data, static_cast<int>(nSamples),
                           static_cast<int>(nFrameSamples_ - nSamples),
                           frame_->ch_layout.nb_channels, context_->sample_fmt);
  // Timestamps count samples, padding included, to match the time base of one over the sample
  // rate.
  frame_->pts = nextPts_;
  nextPts_ += frame_->nb_samples;
  // Every earlier send was followed by receiving until the encoder had no more, so it has room for
  // this frame.
  if (avcodec_send_frame(context_.get(), frame_.get()) < 0) return false;
  bFramesSent_ = true;
  return ReceivePackets(io);
}

bool FfmpegEncodeCodec::Drain(AcmConvertIo& io) {
  // Nothing taken since the last end: nothing to drain.
  if (!bFramesSent_ || bDrained_ || !context_) return true;
  // A null frame tells libavcodec that the signal is over.
  if (avcodec_send_frame(context_.get(), nullptr) < 0) return false;
  bDrained_ = true;
  return ReceivePackets(io);
}

bool FfmpegEncodeCodec::ReceivePackets(AcmConvertIo& io) {
  for (;;) {
    const int received = avcodec_receive_packet(context_.get(), packet_.get());
    // EAGAIN means the encoder wants more input, EOF that it is fully drained; both end the loop
    // normally.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return false;
    fifo_.Deliver(packet_->data, static_cast<size_t>(packet_->size), io);
    av_packet_unref(packet_.get());
  }
}

} // namespace trackfuse
