/*
 * Matches a pair of format records to a conversion direction and opens the libavcodec codec for
 * it, leaving the family's own rules to the descriptor. Details and tags are read once at
 * construction, while formats are asked of the descriptor on each call. Converts and Open both go
 * through DirectionOf, so a pair one refuses for its records is refused by the other too.
 */
#include "platform/acm/ffmpeg/FfmpegCodecDriver.h"

#include <algorithm>

#include "platform/wave/PcmFormat.h"
#include "platform/acm/ffmpeg/FfmpegDecodeCodec.h"
#include "platform/acm/ffmpeg/FfmpegEncodeCodec.h"
#include "platform/common/FfmpegLog.h"

namespace trackfuse {

namespace {

// Coded formats decode to, and encode from, interleaved 16-bit integer PCM
// at their own rate and channel count only.
bool IsPcm16At(const WAVEFORMATEX& pcm, const WAVEFORMATEX& coded) {
  // The result may be empty, so it is tested before its fields are read. A 16-bit container with
  // fewer valid bits, say 12, does not pass.
  const auto format = PcmFormat::From(pcm);
  return format && format->encoding == PcmEncoding::Integer && format->cbSample == 2 &&
         format->nValidBits == 16 && format->nChannels == coded.nChannels &&
         format->nSamplesPerSec == coded.nSamplesPerSec;
}

} // namespace

// The descriptor must not be null. The later initialisers read the member, not the moved-from
// parameter, so descriptor_ has to stay declared first.
FfmpegCodecDriver::FfmpegCodecDriver(std::shared_ptr<const CodedFormatDescriptor> descriptor)
    : descriptor_(std::move(descriptor)), details_(descriptor_->Details()),
      tags_(descriptor_->Tags()) {
  RouteFfmpegLog();
}

std::vector<AcmFormatDetails> FfmpegCodecDriver::Formats(uint32_t dwFormatTag) const {
  // Tags are 16 bits wide in a record; without this test 0x10006 would be cut to 0x0006 and list
  // the A-law formats.
  if (dwFormatTag > 0xFFFF) return {};
  return descriptor_->Formats(static_cast<uint16_t>(dwFormatTag));
}

bool FfmpegCodecDriver::OwnsTag(uint16_t wFormatTag) const {
  return std::any_of(tags_.begin(), tags_.end(),
                     [&](const AcmFormatTagDetails& tag) { return tag.dwFormatTag == wFormatTag; });
}

FfmpegCodecDriver::Direction FfmpegCodecDriver::DirectionOf(const WAVEFORMATEX& src,
                                                            const WAVEFORMATEX& dst) const {
  // The tag and record checks come first, so DecoderId and EncoderName only see records the
  // descriptor accepted. The FFmpeg lookup comes last: a build without libgsm still decodes GSM
  // 6.10 but does not encode it.
  if (OwnsTag(src.wFormatTag) && IsPcm16At(dst, src) && descriptor_->Decodes(src) &&
      avcodec_find_decoder(descriptor_->DecoderId(src)))
    return Direction::Decode;
  if (OwnsTag(dst.wFormatTag) && IsPcm16At(src, dst) && descriptor_->Encodes(dst) &&
      avcodec_find_encoder_by_name(descriptor_->EncoderName(dst)))
    return Direction::Encode;
  return Direction::None;
}

bool FfmpegCodecDriver::Converts(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const {
  return DirectionOf(src, dst) != Direction::None;
}

std::unique_ptr<IAcmCodec> FfmpegCodecDriver::Open(const WAVEFORMATEX& src,
                                                   const WAVEFORMATEX& dst) const {
  switch (DirectionOf(src, dst)) {
  case Direction::Decode:
    // Create can still return null if the decoder will not open, so a true Converts does not
    // promise a codec.
    return FfmpegDecodeCodec::Create(src, descriptor_->DecoderId(src),
                                     descriptor_->DecodeBlocks(src));
  case Direction::Encode:
    return FfmpegEncodeCodec::Create(dst, descriptor_);
  case Direction::None:
    break;
  }
  return nullptr;
}

} // namespace trackfuse
