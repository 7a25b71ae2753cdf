#include "platform/acm/AcmDriverRegistry.h"

#include "platform/acm/AcmCodecChain.h"
#include "platform/acm/FfmpegCodecDriver.h"
#include "platform/acm/G711Descriptor.h"
#include "platform/acm/Gsm610Descriptor.h"
#include "platform/acm/ImaAdpcmDescriptor.h"
#include "platform/acm/MpegLayer3Descriptor.h"
#include "platform/acm/MsAdpcmDescriptor.h"
#include "platform/acm/PcmDriver.h"
#include "platform/acm/PcmFormat.h"

namespace trackfuse {

AcmDriverRegistry::AcmDriverRegistry(std::vector<std::unique_ptr<IAcmDriver>> drivers)
    : drivers_(std::move(drivers)) {}

const AcmDriverRegistry& AcmDriverRegistry::Installed() {
  static const AcmDriverRegistry registry = [] {
    std::vector<std::unique_ptr<IAcmDriver>> drivers;
    drivers.push_back(std::make_unique<PcmDriver>());
    auto coded = [&](std::shared_ptr<const CodedFormatDescriptor> descriptor) {
      drivers.push_back(std::make_unique<FfmpegCodecDriver>(std::move(descriptor)));
    };
    coded(std::make_shared<ImaAdpcmDescriptor>());
    coded(std::make_shared<MsAdpcmDescriptor>());
    coded(std::make_shared<G711Descriptor>());
    coded(std::make_shared<Gsm610Descriptor>());
    coded(std::make_shared<MpegLayer3Descriptor>());
    return AcmDriverRegistry(std::move(drivers));
  }();
  return registry;
}

std::unique_ptr<IAcmCodec> AcmDriverRegistry::Open(const WAVEFORMATEX& src,
                                                   const WAVEFORMATEX& dst) const {
  if (auto codec = OpenDirect(src, dst)) return codec;
  return OpenInTwoSteps(src, dst);
}

std::unique_ptr<IAcmCodec> AcmDriverRegistry::OpenDirect(const WAVEFORMATEX& src,
                                                         const WAVEFORMATEX& dst) const {
  for (const auto& driver : drivers_)
    if (auto codec = driver->Open(src, dst)) return codec;
  return nullptr;
}

bool AcmDriverRegistry::Converts(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const {
  if (ConvertsDirect(src, dst)) return true;
  const auto mid = TwoStepMiddle(src, dst);
  return mid && ConvertsDirect(src, *mid) && ConvertsDirect(*mid, dst);
}

bool AcmDriverRegistry::ConvertsDirect(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const {
  for (const auto& driver : drivers_)
    if (driver->Converts(src, dst)) return true;
  return false;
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
    const auto target = PcmFormat::From(dst);
    if (target->encoding != PcmEncoding::Integer || target->cbSample != 2 ||
        target->nValidBits != 16)
      return std::nullopt;
  }
  // The coded side fixes the rate and channels of the PCM between the steps.
  const WAVEFORMATEX& coded = bSrcPcm ? dst : src;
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
