#pragma once
// The codec catalogue: the drivers, format tags and formats the conversion
// service offers, listed for a filter, and the lookup of one format by its
// tag and format names. One exists per loaded library and every component
// of the process shares it; GetTags and FindACMFormat rebuild it.
//
// Events are raised after the catalogue's lock is released, so a handler may
// call back into the catalogue.

#include <cstdint>
#include <mutex>
#include <string>

#include "Control/join/AcmCatalogue.h"
#include "Control/join/AcmCatalogueBuilder.h"
#include "Control/join/IAcmCatalogueEvents.h"
#include "platform/acm/acmEnum.h"

namespace trackfuse {

class mdlACM {
public:
  static constexpr int32_t kErrEnumCodecs = 25;

  explicit mdlACM(const AcmDriverRegistry& registry) : registry_(registry) {}
  mdlACM(const mdlACM&) = delete;
  mdlACM& operator=(const mdlACM&) = delete;

  // The catalogue of the installed drivers.
  static mdlACM& Shared();

  // Sets the filter (0 fields take PCM, 44100 Hz, 2 channels, 16 bits),
  // rebuilds, and raises TagCodecs with the tags of each driver whose first
  // tag lists formats. Returns how many tags the last such driver raised;
  // 0, with error 25, when the drivers could not be listed.
  int32_t GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                  int32_t lBitsPerSample, uint32_t fdwEnum, IAcmCatalogueEvents& events);
  // The first tag whose name begins with sTagName: its driver's long name,
  // features, copyright and licensing, each ending in CR LF; "" for none.
  std::string GetTagInfo(const std::string& sTagName) const;
  // Raises TagFormats with each format of the first tag whose name begins
  // with sTagsName; returns their count minus one, or 0 when no tag matches.
  int32_t GetFormatsByTag(const std::string& sTagsName, IAcmCatalogueEvents& events) const;
  // Formats of the first tag whose name begins with sName; 0 for none.
  int32_t TagFormatCount(const std::string& sName) const;

  // Makes sTag and sFormat the pending lookup, which every later rebuild
  // repeats, and rebuilds with the current filter. Returns the record of the
  // last format whose tag name contains sTag and whose name contains
  // sFormat; when none does, the record an earlier lookup found, else an
  // empty record.
  AcmFoundFormat FindACMFormat(const std::string& sTag, const std::string& sFormat);

private:
  // With the lock held. True when the drivers could be listed.
  bool RebuildCatalogue();
  int32_t TagFormatCountLocked(const std::string& sName) const;

  const AcmDriverRegistry& registry_;
  mutable std::mutex mutex_;
  AcmCatalogue catalogue_;
  AcmCatalogueFilter filter_;
  AcmFormatLookup lookup_;
  // The record the lookup found last; it stays until a later match
  // replaces it.
  AcmFoundFormat found_;
};

} // namespace trackfuse
