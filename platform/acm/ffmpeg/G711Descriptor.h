#pragma once
// CCITT G.711 (A-law 0x0006, u-law 0x0007): one byte a sample, one frame of
// samples a block.

#include "platform/acm/ffmpeg/CodedFormatDescriptor.h"

namespace trackfuse {

class G711Descriptor final : public CodedFormatDescriptor {
public:
  AcmDriverDetails Details() const override;
  std::vector<AcmFormatTagDetails> Tags() const override;
  std::vector<AcmFormatDetails> Formats(uint16_t wFormatTag) const override;
  bool Decodes(const WAVEFORMATEX& wfx) const override;
  bool Encodes(const WAVEFORMATEX& wfx) const override;
  AVCodecID DecoderId(const WAVEFORMATEX& wfx) const override;
  const char* EncoderName(const WAVEFORMATEX& wfx) const override;
  DecodeGeometry DecodeBlocks(const WAVEFORMATEX& wfx) const override;
  EncodeGeometry EncodeBlocks(const WAVEFORMATEX& wfx) const override;
  void ConfigureEncoder(const WAVEFORMATEX&, AVCodecContext&, AVDictionary*&) const override {}
};

} // namespace trackfuse
