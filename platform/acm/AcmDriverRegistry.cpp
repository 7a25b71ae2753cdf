/*
 * Finds a converter between two formats by walking two driver lists in order: those at hand, then
 * those a loader supplies on demand. Open and Converts follow the same path, first a single
 * driver, then two conversions joined by 16-bit PCM, with TwoStepMiddle deciding whether a pair is
 * allowed. The second list is loaded when a walk gets past the first, so a conversion the drivers
 * at hand can do leaves it unloaded.
 */
#include "platform/acm/AcmDriverRegistry.h"

#include "platform/acm/AcmCodecChain.h"
#include "platform/acm/PcmDriver.h"
#include "platform/wave/PcmFormat.h"

namespace trackfuse {

AcmDriverRegistry::AcmDriverRegistry(AcmDriverList drivers, DriverLoader loadMore)
    : atHand_(std::move(drivers)), loadMore_(std::move(loadMore)) {}

const AcmDriverRegistry& AcmDriverRegistry::Installed() {
  static const AcmDriverRegistry registry(
      [] {
        AcmDriverList drivers;
        drivers.push_back(std::make_unique<PcmDriver>());
        return drivers;
      }(),
      [] { return LoadAcmDriverPlugin(kAcmCodecLibrary); });
  return registry;
}

const AcmDriverList& AcmDriverRegistry::LoadedDrivers() const {
  // Concurrent first searches wait here for one load. An empty result counts as loaded too, so it
  // is not tried again.
  std::call_once(loadedOnce_, [this] {
    if (loadMore_) loaded_ = loadMore_();
  });
  return loaded_;
}

template <class Fn> void AcmDriverRegistry::ForEachDriverUntil(Fn&& fn) const {
  for (const auto& driver : atHand_)
    if (fn(*driver)) return;
  for (const auto& driver : LoadedDrivers())
    if (fn(*driver)) return;
}

std::vector<const IAcmDriver*> AcmDriverRegistry::Drivers() const {
  std::vector<const IAcmDriver*> drivers;
  ForEachDriverUntil([&](const IAcmDriver& driver) {
    drivers.push_back(&driver);
    // Never satisfied, so the walk covers both lists and forces the load.
    return false;
  });
  return drivers;
}

std::unique_ptr<IAcmCodec> AcmDriverRegistry::Open(const WAVEFORMATEX& src,
                                                   const WAVEFORMATEX& dst) const {
  if (auto codec = OpenDirect(src, dst)) return codec;
  return OpenInTwoSteps(src, dst);
}

std::unique_ptr<IAcmCodec> AcmDriverRegistry::OpenDirect(const WAVEFORMATEX& src,
                                                         const WAVEFORMATEX& dst) const {
  std::unique_ptr<IAcmCodec> codec;
  // The assignment inside the test keeps the codec of the driver that ends the walk; if none does,
  // codec is still null.
  ForEachDriverUntil(
      [&](const IAcmDriver& driver) { return (codec = driver.Open(src, dst)) != nullptr; });
  return codec;
}

bool AcmDriverRegistry::Converts(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const {
  if (ConvertsDirect(src, dst)) return true;
  const auto mid = TwoStepMiddle(src, dst);
  // Each half must be one driver's own conversion, so chains never grow past two steps.
  return mid && ConvertsDirect(src, *mid) && ConvertsDirect(*mid, dst);
}

bool AcmDriverRegistry::ConvertsDirect(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const {
  bool bConverts = false;
  ForEachDriverUntil(
      [&](const IAcmDriver& driver) { return bConverts = driver.Converts(src, dst); });
  return bConverts;
}

std::optional<WAVEFORMATEX> AcmDriverRegistry::TwoStepMiddle(const WAVEFORMATEX& src,
                                                             const WAVEFORMATEX& dst) {
  const bool bSrcPcm = PcmFormat::From(src).has_value();
  const bool bDstPcm = PcmFormat::From(dst).has_value();
  // PCM to PCM is the converter's alone; coded to coded is not offered.
  if (bSrcPcm == bDstPcm) return std::nullopt;
  // Coded formats decode to 16-bit PCM only: a wider or narrower target is
  // refused, so callers fall back to 16 bits rather than get a rounded copy.
  if (!bSrcPcm) {
    // Exactly one side is PCM by now, so dst is and target holds a value.
    const auto target = PcmFormat::From(dst);
    if (target->encoding != PcmEncoding::Integer || target->cbSample != 2 ||
        target->nValidBits != 16)
      return std::nullopt;
  }
  // The coded side fixes the rate and channels of the PCM between the steps.
  const WAVEFORMATEX& coded = bSrcPcm ? dst : src;
  // For example, 44100 Hz stereo PCM to a coded 8000 Hz mono format gives 8000 Hz 16-bit mono
  // here: the first step changes rate and channels, the second encodes.
  return PcmRecord(coded.nSamplesPerSec, 16, coded.nChannels);
}

std::unique_ptr<IAcmCodec> AcmDriverRegistry::OpenInTwoSteps(const WAVEFORMATEX& src,
                                                             const WAVEFORMATEX& dst) const {
  const auto mid = TwoStepMiddle(src, dst);
  if (!mid) return nullptr;
  auto first = OpenDirect(src, *mid);
  if (!first) return nullptr;
  auto second = OpenDirect(*mid, dst);
  if (!second) return nullptr;
  return std::make_unique<AcmCodecChain>(std::move(first), std::move(second));
}

} // namespace trackfuse
