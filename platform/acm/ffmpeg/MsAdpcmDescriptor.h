#pragma once
// Microsoft ADPCM (0x0002): 4-bit samples in blocks that start with each
// channel's predictor index, delta and two samples; cbSize 32 carries the
// samples per block and the seven standard coefficient pairs.

#include "platform/acm/ffmpeg/AdpcmDescriptor.h"

namespace trackfuse {

class MsAdpcmDescriptor final : public AdpcmDescriptor {
public:
  MsAdpcmDescriptor();

  AcmDriverDetails Details() const override;
  AVCodecID DecoderId(const WAVEFORMATEX&) const override { return AV_CODEC_ID_ADPCM_MS; }
  const char* EncoderName(const WAVEFORMATEX&) const override { return "adpcm_ms"; }

private:
  std::vector<uint8_t> Record(uint32_t nSamplesPerSec, uint16_t nChannels,
                              uint16_t nBlockAlign) const override;
  uint32_t SamplesPerBlock(uint32_t nBlockAlign, uint16_t nChannels) const override;
  // FFmpeg decodes with the standard table: a record with other
  // coefficients would come out wrong, so it is refused.
  bool ExtraBytesValid(const WAVEFORMATEX& wfx) const override;
};

} // namespace trackfuse
