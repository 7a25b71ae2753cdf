/*
 * Opens a libavcodec decoder for one audio stream and pairs it with a converter that keeps the
 * stream's rate and channels and varies only the sample width. Creation does all the checks, so an
 * existing object has an open codec. Callers send a packet, receive frames until more input is
 * wanted and convert each one; after a seek both halves must be flushed before the next packet.
 */
#include "platform/wm/OutputDecoder.h"

#include "platform/wm/PcmMediaType.h"

namespace trackfuse::wm {

namespace {

constexpr uint16_t kBitsOfFormat[OutputDecoder::kFormatCount] = {8, 16};

} // namespace

std::unique_ptr<OutputDecoder> OutputDecoder::Create(const AVStream& stream) {
  const AVCodecParameters& par = *stream.codecpar;
  if (par.codec_type != AVMEDIA_TYPE_AUDIO) return nullptr;
  const AVCodec* codec = avcodec_find_decoder(par.codec_id);
  if (!codec) return nullptr;
  AvCodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), &par) < 0) return nullptr;
  // Lets the decoder trim the delay and padding the container marks.
  context->pkt_timebase = stream.time_base;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  // Rate and channels are taken after opening, because a decoder may correct what the container
  // declared.
  WAVEFORMATEX probe{};
  probe.nSamplesPerSec = static_cast<uint32_t>(context->sample_rate);
  probe.nChannels = static_cast<uint16_t>(context->ch_layout.nb_channels);
  // The signed originals are tested as well as the probe, whose casts can hide a bad value: 65,538
  // channels would become 2 in 16 bits.
  if (context->sample_rate <= 0 || context->ch_layout.nb_channels <= 0 ||
      context->ch_layout.nb_channels > kMaxFormatChannels || !SaneRateAndChannels(probe))
    return nullptr;
  return std::unique_ptr<OutputDecoder>(new OutputDecoder(
      stream.index, std::move(context), probe.nSamplesPerSec, probe.nChannels, stream.time_base));
}

// The converter starts at 16 bits, which is offered format 1.
OutputDecoder::OutputDecoder(int streamIndex, AvCodecContextPtr codec, uint32_t nRate,
                             uint16_t nChannels, AVRational timeBase)
    : streamIndex_(streamIndex), codec_(std::move(codec)), nRate_(nRate), nChannels_(nChannels),
      timeBase_(timeBase), converter_(nRate, nChannels, 16) {}

// nFormat indexes the table unchecked, so it must be below kFormatCount.
WAVEFORMATEX OutputDecoder::OfferedFormat(uint32_t nFormat) const {
  return PcmFormat(nRate_, nChannels_, kBitsOfFormat[nFormat]);
}

// Compares rate, channels and width only; the tag and the derived sizes of wfx are not looked at.
bool OutputDecoder::Offers(const WAVEFORMATEX& wfx) const {
  for (uint32_t i = 0; i < kFormatCount; ++i) {
    const WAVEFORMATEX offered = OfferedFormat(i);
    if (wfx.nSamplesPerSec == offered.nSamplesPerSec && wfx.nChannels == offered.nChannels &&
        wfx.wBitsPerSample == offered.wBitsPerSample)
      return true;
  }
  return false;
}

WAVEFORMATEX OutputDecoder::CurrentFormat() const {
  return PcmFormat(nRate_, nChannels_, converter_.BitsPerSample());
}

// AVERROR(EAGAIN) also gives false, so receive the waiting frames before sending the next packet.
bool OutputDecoder::SendPacket(const AVPacket* packet) {
  return avcodec_send_packet(codec_.get(), packet) >= 0;
}

int OutputDecoder::ReceiveFrame(AVFrame& frame) {
  return avcodec_receive_frame(codec_.get(), &frame);
}

// Also lets a drained decoder take packets again. The converter drops its resampler but keeps its
// width, and builds a new one at the next frame.
void OutputDecoder::Flush() {
  avcodec_flush_buffers(codec_.get());
  converter_.Reset();
}

} // namespace trackfuse::wm
