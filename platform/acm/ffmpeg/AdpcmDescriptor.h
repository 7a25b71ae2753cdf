#pragma once
// What the two 4-bit ADPCM families share: the listed rates with the classic
// block sizes, records checked against their samples per block, and
// FFmpeg's block_size option (a power of two from 32 to 8192 bytes).

#include <string>

#include "platform/acm/ffmpeg/CodedFormatDescriptor.h"

namespace trackfuse {

class AdpcmDescriptor : public CodedFormatDescriptor {
public:
  std::vector<AcmFormatTagDetails> Tags() const override;
  std::vector<AcmFormatDetails> Formats(uint16_t wFormatTag) const override;
  bool Decodes(const WAVEFORMATEX& wfx) const override;
  bool Encodes(const WAVEFORMATEX& wfx) const override;
  DecodeGeometry DecodeBlocks(const WAVEFORMATEX& wfx) const override;
  EncodeGeometry EncodeBlocks(const WAVEFORMATEX& wfx) const override;
  void ConfigureEncoder(const WAVEFORMATEX& wfx, AVCodecContext& context,
                        AVDictionary*& options) const override;

protected:
  AdpcmDescriptor(uint16_t wFormatTag, std::string sTagName, uint16_t cbExtra)
      : wFormatTag_(wFormatTag), sTagName_(std::move(sTagName)), cbExtra_(cbExtra) {}

  virtual std::vector<uint8_t> Record(uint32_t nSamplesPerSec, uint16_t nChannels,
                                      uint16_t nBlockAlign) const = 0;
  virtual uint32_t SamplesPerBlock(uint32_t nBlockAlign, uint16_t nChannels) const = 0;
  // The family's own extra bytes past wSamplesPerBlock (cbSize is complete).
  virtual bool ExtraBytesValid(const WAVEFORMATEX& wfx) const = 0;

private:
  uint16_t wFormatTag_;
  std::string sTagName_;
  uint16_t cbExtra_;
};

} // namespace trackfuse
