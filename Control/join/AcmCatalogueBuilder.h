#pragma once
// One rebuild of the codec catalogue: every driver of a registry, its tags
// and the formats the filter admits, and on the way the format a pending
// lookup asks for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Control/join/AcmCatalogue.h"
#include "platform/acm/acmEnum.h"

namespace trackfuse {

// The template the formats are listed for and the ACM_FORMATENUMF_* flags.
struct AcmCatalogueFilter {
  WAVEFORMATEX wfxTemplate{};
  uint32_t fdwEnum = 0;
};

// A tag text and a format text that names must contain (case-sensitive).
struct AcmFormatLookup {
  std::string sTag;
  std::string sFormat;
  bool Pending() const { return !sTag.empty() && !sFormat.empty(); }
};

// A whole format record a lookup found, and the tag it is listed under.
struct AcmFoundFormat {
  std::vector<uint8_t> record;
  std::string sFormatTag;
};

class AcmCatalogueBuilder {
public:
  AcmCatalogueBuilder(const AcmDriverRegistry& registry, const AcmCatalogueFilter& filter,
                      const AcmFormatLookup& lookup)
      : registry_(registry), filter_(filter), lookup_(lookup) {}

  // False when the drivers could not be listed; the catalogue then holds
  // what was listed before the failure.
  bool Build();

  AcmCatalogue& Catalogue() { return catalogue_; }
  // The last format, in enumeration order, the lookup matched.
  std::optional<AcmFoundFormat>& Match() { return match_; }

private:
  static bool OnDriver(HACMDRIVERID hadid, uintptr_t dwInstance, uint32_t fdwSupport);
  static bool OnTag(HACMDRIVERID hadid, ACMFORMATTAGDETAILSA* paftd, uintptr_t dwInstance,
                    uint32_t fdwSupport);
  static bool OnFormat(HACMDRIVERID hadid, ACMFORMATDETAILSA* pafd, uintptr_t dwInstance,
                       uint32_t fdwSupport);

  void AddDriver(HACMDRIVERID hadid);
  void AddTag(const ACMFORMATTAGDETAILSA& tag);
  void AddFormat(const ACMFORMATDETAILSA& format);

  const AcmDriverRegistry& registry_;
  const AcmCatalogueFilter& filter_;
  const AcmFormatLookup& lookup_;
  AcmCatalogue catalogue_;
  std::optional<AcmFoundFormat> match_;
  // The driver whose tags are being listed.
  HACMDRIVER had_ = nullptr;
};

} // namespace trackfuse
