#pragma once
// GSM 6.10 (0x0031), the Microsoft packing: two 33-byte frames in a 65-byte
// block of 320 samples, mono. libgsm encodes at 8 kHz only.

#include "platform/acm/ffmpeg/CodedFormatDescriptor.h"

namespace trackfuse {

class Gsm610Descriptor final : public CodedFormatDescriptor {
public:
  AcmDriverDetails Details() const override;
  std::vector<AcmFormatTagDetails> Tags() const override;
  std::vector<AcmFormatDetails> Formats(uint16_t wFormatTag) const override;
  bool Decodes(const WAVEFORMATEX& wfx) const override;
  bool Encodes(const WAVEFORMATEX& wfx) const override;
  AVCodecID DecoderId(const WAVEFORMATEX&) const override { return AV_CODEC_ID_GSM_MS; }
  const char* EncoderName(const WAVEFORMATEX&) const override { return "libgsm_ms"; }
  DecodeGeometry DecodeBlocks(const WAVEFORMATEX& wfx) const override;
  EncodeGeometry EncodeBlocks(const WAVEFORMATEX& wfx) const override;
  void ConfigureEncoder(const WAVEFORMATEX&, AVCodecContext&, AVDictionary*&) const override {}
};

} // namespace trackfuse
