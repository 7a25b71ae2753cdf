#pragma once
// Which formats of a driver the ACM_FORMATENUMF_* flags admit for a template.

#include <cstdint>
#include <vector>

#include "platform/acm/AcmDriverRegistry.h"

namespace trackfuse {

class AcmFormatFilter {
public:
  // All the flags a format enumeration knows.
  static constexpr uint32_t kKnownFlags = 0x01FF0000;

  // wfxTemplate is a complete record (its cbSize extra bytes follow); the
  // filter keeps a reference to it, to the driver and to its registry.
  AcmFormatFilter(const WAVEFORMATEX& wfxTemplate, uint32_t fdwEnum, const IAcmDriver& driver,
                  const AcmDriverRegistry& registry)
      : template_(wfxTemplate), fdwEnum_(fdwEnum), driver_(driver), registry_(registry) {}

  // format is a complete record.
  bool Admits(const WAVEFORMATEX& format) const;

private:
  bool FieldsMatch(const WAVEFORMATEX& format) const;

  const WAVEFORMATEX& template_;
  uint32_t fdwEnum_;
  const IAcmDriver& driver_;
  const AcmDriverRegistry& registry_;
};

} // namespace trackfuse
