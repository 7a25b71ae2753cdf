#pragma once
// WAV PCM bytes <-> one int32 run per channel: 8-bit unsigned (offset by
// 128), 16- and 24-bit signed little-endian; channels interleaved.

#include <cstddef>
#include <cstdint>

namespace trackfuse::ape {

class PcmSamples {
public:
  PcmSamples(int channels, int bitsPerSample)
      : channels_(channels), bytesPerSample_(bitsPerSample / 8) {}

  size_t BlockBytes() const { return static_cast<size_t>(channels_ * bytesPerSample_); }

  // planes[c] receives blocks samples of channel c.
  void Split(const uint8_t* pcm, size_t blocks, int32_t* const* planes) const;
  // Writes the planes' samples, cut to the width, back as PCM.
  void Join(const int32_t* const* planes, size_t blocks, uint8_t* pcm) const;
  // PCM of blocks blocks of silence.
  void FillSilence(uint8_t* pcm, size_t blocks) const;
  // Whether every sample is silent.
  bool IsSilent(const uint8_t* pcm, size_t blocks) const;
  // Whether every block holds the same sample in each channel.
  bool ChannelsMatch(const uint8_t* pcm, size_t blocks) const;

private:
  int channels_;
  int bytesPerSample_;
};

} // namespace trackfuse::ape
