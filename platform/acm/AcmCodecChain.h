#pragma once
// Two codecs run as one: the first one's output is the second one's input.
// Used when no driver converts in one step, e.g. a codec that only takes
// 16-bit PCM at its own rate fed from PCM of another rate, width or channel
// count (the PCM converter first, the codec second), or the reverse.

#include <memory>
#include <vector>

#include "platform/acm/AcmCodec.h"

namespace trackfuse {

class AcmCodecChain final : public IAcmCodec {
public:
  AcmCodecChain(std::unique_ptr<IAcmCodec> first, std::unique_ptr<IAcmCodec> second);

  uint64_t MaxDestinationBytes(uint64_t cbSource) const override;
  uint64_t MaxSourceBytes(uint64_t cbDestination) const override;
  MMRESULT Convert(AcmConvertIo& io, uint32_t fdwConvert) override;
  uint32_t SourceBlockBytes() const override { return first_->SourceBlockBytes(); }
  bool HasPendingOutput() const override;
  void Reset() override;

private:
  // Feeds the held intermediate bytes to the second step.
  MMRESULT RunSecond(AcmConvertIo& io, bool bEnd, bool& bProgress);
  // Fills the free intermediate room from the caller's source.
  MMRESULT RunFirst(AcmConvertIo& io, bool bEnd, bool& bProgress);

  std::unique_ptr<IAcmCodec> first_;
  std::unique_ptr<IAcmCodec> second_;
  std::vector<uint8_t> mid_; // intermediate bytes, [midStart_, midStart_ + cbMid_) held
  size_t midStart_ = 0;
  size_t cbMid_ = 0;
  bool bFirstEnded_ = false; // the first step has been given the end of the signal
};

} // namespace trackfuse
