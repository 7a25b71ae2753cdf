#pragma once
// IMA ADPCM (0x0011): 4-bit samples in blocks that start with each
// channel's predictor; cbSize 2 carries the samples per block.

#include "platform/acm/ffmpeg/AdpcmDescriptor.h"

namespace trackfuse {

class ImaAdpcmDescriptor final : public AdpcmDescriptor {
public:
  ImaAdpcmDescriptor();

  AcmDriverDetails Details() const override;
  AVCodecID DecoderId(const WAVEFORMATEX&) const override { return AV_CODEC_ID_ADPCM_IMA_WAV; }
  const char* EncoderName(const WAVEFORMATEX&) const override { return "adpcm_ima_wav"; }

private:
  std::vector<uint8_t> Record(uint32_t nSamplesPerSec, uint16_t nChannels,
                              uint16_t nBlockAlign) const override;
  uint32_t SamplesPerBlock(uint32_t nBlockAlign, uint16_t nChannels) const override;
  bool ExtraBytesValid(const WAVEFORMATEX&) const override { return true; }
};

} // namespace trackfuse
