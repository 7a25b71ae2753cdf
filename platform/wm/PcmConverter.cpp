/*
 * Converts decoded frames to interleaved PCM through a resampler that is built at the first frame
 * and again whenever the frames' format, rate or layout changes. Each conversion replaces the
 * stored bytes and frame count, so the caller must use them before the next one. Dropping the
 * resampler, on a width change, a reset or a rebuild, also drops the samples it was holding back.
 */
#include "platform/wm/PcmConverter.h"

#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace trackfuse::wm {

namespace {

// Decoders of some containers leave the layout unnamed: the default layout of
// as many channels stands in, so equal counts never get remixed.
AVChannelLayout NamedLayout(const AVChannelLayout& layout) {
  // The result may own an allocated channel map, so whoever receives it must uninit it or pass it
  // on.
  AVChannelLayout named{};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0)
    av_channel_layout_default(&named, layout.nb_channels);
  else
    av_channel_layout_copy(&named, &layout);
  return named;
}

AVSampleFormat SampleFormatOf(uint16_t wBits) {
  return wBits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
}

} // namespace

PcmConverter::PcmConverter(uint32_t nSamplesPerSec, uint16_t nChannels, uint16_t wBitsPerSample)
    : nRate_(nSamplesPerSec), nChannels_(nChannels), wBits_(wBitsPerSample) {}

PcmConverter::~PcmConverter() { av_channel_layout_uninit(&inLayout_); }

void PcmConverter::SetBitsPerSample(uint16_t wBitsPerSample) {
  // An unchanged width returns early, which keeps the resampler and the samples inside it.
  if (wBitsPerSample == wBits_) return;
  wBits_ = wBitsPerSample;
  swr_.reset();
}

bool PcmConverter::Configure(const AVFrame& frame) {
  if (frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0) return false;
  AVChannelLayout in = NamedLayout(frame.ch_layout);
  if (swr_ && frame.format == inFormat_ && frame.sample_rate == inRate_ &&
      av_channel_layout_compare(&in, &inLayout_) == 0) {
    av_channel_layout_uninit(&in);
    return true;
  }
  swr_.reset();
  av_channel_layout_uninit(&inLayout_);
  // A plain assignment hands the layout to inLayout_, whose destructor or next rebuild frees it;
  // in is still read below but must not be uninitialised here.
  inLayout_ = in;
  inFormat_ = frame.format;
  inRate_ = frame.sample_rate;
  AVChannelLayout out{};
  // Equal counts reuse the input layout, so channels pass straight through; a 6-channel frame for
  // a 2-channel output is mixed down to the default stereo layout.
  if (in.nb_channels == nChannels_)
    av_channel_layout_copy(&out, &in);
  else
    av_channel_layout_default(&out, nChannels_);
  SwrContext* raw = nullptr;
  const int r =
      swr_alloc_set_opts2(&raw, &out, SampleFormatOf(wBits_), static_cast<int>(nRate_), &in,
                          static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  av_channel_layout_uninit(&out);
  // Ownership is taken before the checks so a failed init frees the context. swr_ then stays
  // empty, and the next frame tries again.
  SwrPtr made(raw);
  if (r < 0 || swr_init(made.get()) < 0) return false;
  swr_ = std::move(made);
  return true;
}

bool PcmConverter::Convert(const AVFrame* frame) {
  nFrames_ = 0;
  bytes_.clear();
  if (frame && !Configure(*frame)) return false;
  // Only a null frame gets here without a resampler: nothing is held, so draining succeeds with no
  // output.
  if (!swr_) return frame == nullptr;
  const int nIn = frame ? frame->nb_samples : 0;
  // An upper bound that includes samples held from earlier frames.
  const int nOut = swr_get_out_samples(swr_.get(), nIn);
  if (nOut < 0) return false;
  if (nOut == 0) return true;
  const uint64_t cb = uint64_t(nOut) * BlockAlign();
  if (cb > std::numeric_limits<uint32_t>::max()) return false;
  bytes_.resize(cb);
  uint8_t* out[] = {bytes_.data()};
  const int n =
      swr_convert(swr_.get(), out, nOut,
                  frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, nIn);
  if (n < 0) {
    bytes_.clear();
    return false;
  }
  nFrames_ = static_cast<uint32_t>(n);
  // Shrinks the buffer to what really came out: 1,000 stereo 16-bit frames leave 4,000 bytes.
  bytes_.resize(size_t{nFrames_} * BlockAlign());
  return true;
}

} // namespace trackfuse::wm
