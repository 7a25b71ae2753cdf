#pragma once
// What the last catalogue rebuild found: the drivers in enumeration order,
// the format tags of each and the formats of each tag the filter admitted.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/acm/acmEnum.h"

namespace trackfuse {

struct AcmCatalogueFormat {
  std::string sFormat;
  // The record's first bytes: the fixed WAVEFORMATEX fields.
  std::array<uint8_t, kWaveFormatExSize> head{};
};

struct AcmCatalogueTag {
  uint32_t dwFormatTag = 0;
  std::string sFormatTag;
  std::vector<AcmCatalogueFormat> formats;
};

struct AcmCatalogueDriver {
  HACMDRIVERID hadid = nullptr;
  // Empty when the driver's details could not be read.
  std::string sLongName, sCopyright, sLicensing, sFeatures;
  std::vector<AcmCatalogueTag> tags;
};

struct AcmCatalogue {
  std::vector<AcmCatalogueDriver> drivers;

  struct TagPlace {
    const AcmCatalogueDriver* driver = nullptr;
    const AcmCatalogueTag* tag = nullptr;
  };
  // The first tag, drivers in order and then their tags, whose name begins
  // with sPrefix (case-sensitive); nulls when none does.
  TagPlace FirstTagStartingWith(const std::string& sPrefix) const {
    for (const AcmCatalogueDriver& driver : drivers)
      for (const AcmCatalogueTag& tag : driver.tags)
        if (tag.sFormatTag.starts_with(sPrefix)) return {&driver, &tag};
    return {};
  }
};

} // namespace trackfuse
