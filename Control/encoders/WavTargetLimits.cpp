/*
 * Judges whether an input can be converted to the WAV target and how much audio fits a given file
 * size. The constructor reads the target record once; the checks then use only the fields kept
 * from it, testing width, channels and rate in that order, so the first limit broken is the one
 * reported.
 */
#include "Control/encoders/WavTargetLimits.h"

#include <algorithm>
#include <cstring>

#include "Control/encoders/WavHeader.h"
#include "Control/stream/EncoderLimits.h"
#include "platform/acm/PcmResampleCodec.h"
#include "platform/wave/PcmFormat.h"

namespace trackfuse {

namespace {

bool IsReadableWidth(int16_t nBits) {
  return nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32;
}

} // namespace

WavTargetLimits::WavTargetLimits(const std::vector<uint8_t>& targetFormat)
    : cbFormat_(static_cast<uint32_t>(targetFormat.size())) {
  // A shorter record leaves the fields zero, so MillisecondsIn returns -1.
  if (targetFormat.size() >= sizeof target_)
    std::memcpy(&target_, targetFormat.data(), sizeof target_);
  const auto pcm = PcmFormat::From(target_);
  bPcm_ = pcm && pcm->encoding == PcmEncoding::Integer;
  sTarget_ = PcmFormat::IsUncompressed(target_) ? "wav" : "acm";
}

std::string WavTargetLimits::Refusal(const EncoderInput& input) const {
  if (!IsReadableWidth(input.nBitsPerSample))
    return WidthRefusal(sTarget_, "8, 16, 24 or 32", input);
  if (input.nChannels < 1 || input.nChannels > kMaxFormatChannels)
    return ChannelRefusal(sTarget_, "1 to " + std::to_string(kMaxFormatChannels), input);
  const uint64_t nTargetRate = target_.nSamplesPerSec;
  if (nTargetRate < kMinSamplesPerSec || nTargetRate > kMaxSamplesPerSec) return {};
  constexpr uint64_t kRatio = PcmResampleCodec::kMaxRateRatio;
  // Rounds up, as rounding down would admit a rate just beyond the ratio: were it 10, a target of
  // 44101 Hz would need 4411, not 4410.
  const auto lMinRate = static_cast<int32_t>(
      std::max<uint64_t>(kMinSamplesPerSec, (nTargetRate + kRatio - 1) / kRatio));
  const auto lMaxRate =
      static_cast<int32_t>(std::min<uint64_t>(kMaxSamplesPerSec, nTargetRate * kRatio));
  if (input.lSampleRate < lMinRate || input.lSampleRate > lMaxRate)
    return RateRefusal(sTarget_, lMinRate, lMaxRate, input);
  return {};
}

int64_t WavTargetLimits::MillisecondsIn(uint64_t cbMaxFile) const {
  const uint64_t cbHeader = WavHeader::SizeFor(cbFormat_);
  if (target_.nAvgBytesPerSec == 0) return -1;
  if (cbMaxFile <= cbHeader) return 0;
  // For 1,764,044 bytes, a 44-byte header and 176,400 bytes per second this gives 10,000 ms.
  return static_cast<int64_t>((cbMaxFile - cbHeader) * 1000 / target_.nAvgBytesPerSec);
}

} // namespace trackfuse
