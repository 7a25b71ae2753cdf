/*
 * Converts samples between formats at an unchanged rate and channel count. Create picks the path
 * once: a plain copy when both sides are the same interleaved format, otherwise a libswresample
 * context, and Convert follows that choice.
 */
#include "platform/acm/ffmpeg/SampleFormatConverter.h"

#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace trackfuse {

std::unique_ptr<SampleFormatConverter> SampleFormatConverter::Create(AVSampleFormat from,
                                                                     AVSampleFormat to,
                                                                     int nChannels,
                                                                     int nSampleRate) {
  if (nChannels < 1) return nullptr;
  // The empty context marks the copy path. Planar formats are kept off it because the copy moves a
  // single plane, and theirs has one per channel.
  if (from == to && !av_sample_fmt_is_planar(from))
    return std::unique_ptr<SampleFormatConverter>(new SampleFormatConverter(from, nChannels, {}));
  AVChannelLayout layout;
  av_channel_layout_default(&layout, nChannels);
  SwrContext* raw = nullptr;
  const int allocated =
      swr_alloc_set_opts2(&raw, &layout, to, nSampleRate, &layout, from, nSampleRate, 0, nullptr);
  av_channel_layout_uninit(&layout);
  // Takes ownership before the checks, so each early return frees the context.
  SwrPtr swr(raw);
  if (allocated < 0 || !swr) return nullptr;
  if (swr_init(swr.get()) < 0) return nullptr;
  return std::unique_ptr<SampleFormatConverter>(
      new SampleFormatConverter(from, nChannels, std::move(swr)));
}

SampleFormatConverter::SampleFormatConverter(AVSampleFormat from, int nChannels, SwrPtr swr)
    : from_(from), nChannels_(nChannels), swr_(std::move(swr)) {}

bool SampleFormatConverter::Convert(const uint8_t* const* in, uint8_t* const* out, int nSamples) {
  if (nSamples <= 0) return true;
  if (!swr_) {
    // nSamples counts per channel: 1024 stereo samples of 16 bits are 4096 bytes.
    std::memcpy(out[0], in[0],
                static_cast<size_t>(nSamples) * nChannels_ * av_get_bytes_per_sample(from_));
    return true;
  }
  // Same rate on both sides: nothing is held back, all comes out at once.
  return swr_convert(swr_.get(), const_cast<uint8_t**>(out), nSamples,
                     const_cast<const uint8_t**>(in), nSamples) == nSamples;
}

} // namespace trackfuse
