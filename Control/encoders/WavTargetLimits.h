#pragma once
// What the WAV target takes as input. Every target, PCM or coded, is reached
// through the PCM converter (platform/acm): it reads 8, 16, 24 and 32-bit
// integer samples, 1 to 256 channels at 1 Hz to 1 MHz, and resamples between
// rates at most PcmResampleCodec::kMaxRateRatio apart. A coded target's codec
// takes 16-bit PCM at its own rate, so the ratio counts from that rate.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/stream/IEncoder.h"
#include "platform/acm/mmreg.h"

namespace trackfuse {

class WavTargetLimits {
public:
  // targetFormat: a whole format record (see EncWAV::TargetFormat).
  explicit WavTargetLimits(const std::vector<uint8_t>& targetFormat);

  // "wav" for an uncompressed target, "acm" for a coded one.
  const std::string& TargetName() const { return sTarget_; }
  // True when the target holds integer PCM, which an RF64 file can describe
  // past 4 GiB.
  bool IsPcm() const { return bPcm_; }
  // Empty when the conversion takes the input, else the refusal naming its
  // limit. A target record the conversion cannot write at all is Init's to
  // refuse: it is not the input's fault.
  std::string Refusal(const EncoderInput& input) const;
  // Milliseconds of audio at the target's average rate that fit a file of
  // cbMaxFile bytes after the header; -1 when the record gives no rate.
  int64_t MillisecondsIn(uint64_t cbMaxFile) const;

private:
  WAVEFORMATEX target_{};
  uint32_t cbFormat_ = 0;
  bool bPcm_ = false;
  std::string sTarget_;
};

} // namespace trackfuse
