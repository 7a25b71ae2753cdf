#pragma once
// Interleaved 16-bit samples to and from the sample format a codec works in
// (planar, float, 32-bit), through libswresample at one rate; a plain copy
// when the codec takes interleaved 16-bit itself.

#include <cstdint>
#include <memory>

#include "platform/common/FfmpegHandles.h"

namespace trackfuse {

class SampleFormatConverter {
public:
  // Null when libswresample cannot convert between the two layouts.
  static std::unique_ptr<SampleFormatConverter> Create(AVSampleFormat from, AVSampleFormat to,
                                                       int nChannels, int nSampleRate);

  // Converts nSamples per channel from the planes at in to the planes at out
  // (one plane for interleaved formats); false when libswresample fails.
  bool Convert(const uint8_t* const* in, uint8_t* const* out, int nSamples);

private:
  SampleFormatConverter(AVSampleFormat from, int nChannels, SwrPtr swr);

  AVSampleFormat from_;
  int nChannels_;
  SwrPtr swr_; // null for a copy
};

} // namespace trackfuse
