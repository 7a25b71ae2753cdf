#pragma once
// The installed drivers, in the fixed order the catalogue lists them (the
// PCM converter first), and the search for a conversion among them.

#include <memory>
#include <optional>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace trackfuse {

class AcmDriverRegistry {
public:
  explicit AcmDriverRegistry(std::vector<std::unique_ptr<IAcmDriver>> drivers);

  // The drivers of this process.
  static const AcmDriverRegistry& Installed();

  const std::vector<std::unique_ptr<IAcmDriver>>& Drivers() const { return drivers_; }

  // A conversion from src to dst: the first driver that converts in one
  // step, else two steps through 16-bit PCM, else null.
  std::unique_ptr<IAcmCodec> Open(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const;
  // Whether Open(src, dst) would succeed, asked without opening anything
  // where the drivers allow.
  bool Converts(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const;

private:
  std::unique_ptr<IAcmCodec> OpenDirect(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const;
  bool ConvertsDirect(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const;
  // The PCM record between the two steps, or none when src to dst is not a
  // two-step conversion.
  static std::optional<WAVEFORMATEX> TwoStepMiddle(const WAVEFORMATEX& src,
                                                   const WAVEFORMATEX& dst);
  // A codec that takes or gives PCM only at its own rate and channel count,
  // with the PCM converter before or after it.
  std::unique_ptr<IAcmCodec> OpenInTwoSteps(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const;

  std::vector<std::unique_ptr<IAcmDriver>> drivers_;
};

} // namespace trackfuse
