#pragma once
// Turns decoded frames of any sample format into interleaved PCM of one rate,
// channel count and width (8-bit unsigned or 16-bit signed), with
// libswresample's default conversion.

#include <cstdint>
#include <vector>

#include "platform/common/FfmpegHandles.h"

namespace trackfuse::wm {

class PcmConverter {
public:
  PcmConverter(uint32_t nSamplesPerSec, uint16_t nChannels, uint16_t wBitsPerSample);
  ~PcmConverter();
  PcmConverter(const PcmConverter&) = delete;
  PcmConverter& operator=(const PcmConverter&) = delete;

  // Applies to the next frame converted.
  void SetBitsPerSample(uint16_t wBitsPerSample);
  uint16_t BitsPerSample() const { return wBits_; }
  uint32_t BlockAlign() const { return uint32_t{nChannels_} * wBits_ / 8; }

  // The frame's samples, or with a null frame what the resampler still holds.
  // False when the frame cannot be converted.
  bool Convert(const AVFrame* frame);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  uint32_t FrameCount() const { return nFrames_; }

  // Forgets what a resampler holds (after a seek).
  void Reset() { swr_.reset(); }

private:
  bool Configure(const AVFrame& frame);

  uint32_t nRate_;
  uint16_t nChannels_;
  uint16_t wBits_;
  SwrPtr swr_;
  // What swr_ was made for.
  int inFormat_ = -1;
  int inRate_ = 0;
  AVChannelLayout inLayout_{};
  std::vector<uint8_t> bytes_;
  uint32_t nFrames_ = 0;
};

} // namespace trackfuse::wm
