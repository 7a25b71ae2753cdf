#pragma once
// MPEG Layer-3 (0x0055): a byte stream of MPEG audio frames, split by
// FFmpeg's parser when decoded; encoded by LAME at constant bit rates.

#include "platform/acm/ffmpeg/CodedFormatDescriptor.h"

namespace trackfuse {

class MpegLayer3Descriptor final : public CodedFormatDescriptor {
public:
  AcmDriverDetails Details() const override;
  std::vector<AcmFormatTagDetails> Tags() const override;
  std::vector<AcmFormatDetails> Formats(uint16_t wFormatTag) const override;
  bool Decodes(const WAVEFORMATEX& wfx) const override;
  bool Encodes(const WAVEFORMATEX& wfx) const override;
  AVCodecID DecoderId(const WAVEFORMATEX&) const override { return AV_CODEC_ID_MP3; }
  const char* EncoderName(const WAVEFORMATEX&) const override { return "libmp3lame"; }
  DecodeGeometry DecodeBlocks(const WAVEFORMATEX& wfx) const override;
  EncodeGeometry EncodeBlocks(const WAVEFORMATEX& wfx) const override;
  void ConfigureEncoder(const WAVEFORMATEX& wfx, AVCodecContext& context,
                        AVDictionary*& options) const override;
};

} // namespace trackfuse
