#pragma once
// The installed drivers, in the fixed order the catalogue lists them (the
// PCM converter first), and the search for a conversion among them.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/acm/AcmDriver.h"
#include "platform/acm/AcmDriverPlugin.h"

namespace trackfuse {

class AcmDriverRegistry {
public:
  using DriverLoader = std::function<AcmDriverList()>;

  // The drivers at hand, then those loadMore gives, loaded the first time a
  // search or a listing goes past the ones at hand.
  explicit AcmDriverRegistry(AcmDriverList drivers, DriverLoader loadMore = {});

  // The drivers of this process: the PCM converter, then the coded drivers
  // of libtrackfuse-acmcodecs.so.
  static const AcmDriverRegistry& Installed();

  // Every driver in order, loading those not yet loaded.
  std::vector<const IAcmDriver*> Drivers() const;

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

  // Calls fn with each driver in order until it returns true; loads the
  // drivers not at hand only when those at hand did not satisfy it.
  template <class Fn> void ForEachDriverUntil(Fn&& fn) const;
  const AcmDriverList& LoadedDrivers() const;

  AcmDriverList atHand_;
  DriverLoader loadMore_;
  mutable std::once_flag loadedOnce_;
  mutable AcmDriverList loaded_;
};

} // namespace trackfuse
