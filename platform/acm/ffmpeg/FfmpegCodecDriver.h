#pragma once
// One coded format family as a conversion driver, over libavcodec: the
// descriptor says what the family is; decoding goes to 16-bit PCM at the
// record's own rate and channels, encoding comes from it. Other PCM is the
// registry's two-step chain with the PCM converter.

#include <memory>

#include "platform/acm/AcmDriver.h"
#include "platform/acm/ffmpeg/CodedFormatDescriptor.h"

namespace trackfuse {

class FfmpegCodecDriver final : public IAcmDriver {
public:
  explicit FfmpegCodecDriver(std::shared_ptr<const CodedFormatDescriptor> descriptor);

  const AcmDriverDetails& Details() const override { return details_; }
  const std::vector<AcmFormatTagDetails>& FormatTags() const override { return tags_; }
  std::vector<AcmFormatDetails> Formats(uint32_t dwFormatTag) const override;
  std::unique_ptr<IAcmCodec> Open(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const override;
  bool Converts(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const override;

private:
  enum class Direction { None, Decode, Encode };
  // Which way src to dst goes through this driver, from the records alone.
  Direction DirectionOf(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const;
  bool OwnsTag(uint16_t wFormatTag) const;

  std::shared_ptr<const CodedFormatDescriptor> descriptor_;
  AcmDriverDetails details_;
  std::vector<AcmFormatTagDetails> tags_;
};

} // namespace trackfuse
