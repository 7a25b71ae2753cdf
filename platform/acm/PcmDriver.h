#pragma once
// The PCM converter: one format tag, "PCM"; converts between uncompressed
// formats in width, channel count and sample rate.

#include "platform/acm/AcmDriver.h"

namespace trackfuse {

class PcmDriver final : public IAcmDriver {
public:
  PcmDriver();

  const AcmDriverDetails& Details() const override { return details_; }
  const std::vector<AcmFormatTagDetails>& FormatTags() const override { return tags_; }
  std::vector<AcmFormatDetails> Formats(uint32_t dwFormatTag) const override;
  std::unique_ptr<IAcmCodec> Open(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const override;

  // "44.100 kHz, 16 Bit, Stereo".
  static std::string FormatName(uint32_t nSamplesPerSec, uint16_t wBitsPerSample,
                                uint16_t nChannels);

private:
  AcmDriverDetails details_;
  std::vector<AcmFormatTagDetails> tags_;
};

} // namespace trackfuse
