#pragma once
// PCM to PCM at one sample rate: a copy when the layouts match (nothing at
// all in place), otherwise sample by sample. Holds no state between calls.

#include <optional>

#include "platform/acm/AcmCodec.h"
#include "platform/wave/PcmFormat.h"
#include "platform/acm/PcmSampleConverter.h"

namespace trackfuse {

class PcmSameRateCodec final : public IAcmCodec {
public:
  // Without a sample converter the bytes are copied as they are.
  PcmSameRateCodec(const PcmFormat& src, const PcmFormat& dst,
                   std::optional<PcmSampleConverter> samples)
      : cbSrcFrame_(src.CbFrame()), cbDstFrame_(dst.CbFrame()), samples_(samples) {}

  uint64_t MaxDestinationBytes(uint64_t cbSource) const override {
    return cbSource / cbSrcFrame_ * cbDstFrame_;
  }
  uint64_t MaxSourceBytes(uint64_t cbDestination) const override {
    return cbDestination / cbDstFrame_ * cbSrcFrame_;
  }
  MMRESULT Convert(AcmConvertIo& io, uint32_t fdwConvert) override;
  uint32_t SourceBlockBytes() const override { return cbSrcFrame_; }
  bool HasPendingOutput() const override { return false; }
  void Reset() override {}

private:
  uint32_t cbSrcFrame_;
  uint32_t cbDstFrame_;
  std::optional<PcmSampleConverter> samples_;
};

} // namespace trackfuse
