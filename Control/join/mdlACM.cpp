/*
 * Rebuilds the codec catalogue for a filter or a lookup and answers queries from the result. One
 * mutex guards the catalogue, filter, lookup and last match. RebuildCatalogue and
 * TagFormatCountLocked do not take it and rely on their caller, because a std::mutex must not be
 * locked twice by one thread. Methods that raise events first copy the names out under the lock.
 */
#include "Control/join/mdlACM.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

namespace {

constexpr const char* kTextEnumCodecs = "Could not enum codecs.";

// Limits the value before the cast, since converting a double outside the range of the integer
// type is undefined.
template <class Field> Field Clamped(double v) {
  return static_cast<Field>(std::clamp(v, 0.0, double{std::numeric_limits<Field>::max()}));
}

// The host's values as the fields of a record take them.
WAVEFORMATEX TemplateFor(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                         int32_t lBitsPerSample) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = static_cast<uint16_t>(lFormatTag ? lFormatTag : WAVE_FORMAT_PCM);
  wfx.nSamplesPerSec = static_cast<uint32_t>(lSamplesPerSec ? lSamplesPerSec : 44100);
  wfx.nChannels = static_cast<uint16_t>(lChannels ? lChannels : 2);
  wfx.wBitsPerSample = static_cast<uint16_t>(lBitsPerSample ? lBitsPerSample : 16);
  // With the defaults, 16 / 8.0 * 2 gives 4 bytes a frame, and 4 * 44100 gives 176400 bytes a
  // second. With 16 bits and 40000 channels the product is 80000, which is held at 65535.
  wfx.nBlockAlign = Clamped<uint16_t>(
      static_cast<double>(RoundHalfEven(wfx.wBitsPerSample / 8.0 * wfx.nChannels)));
  wfx.nAvgBytesPerSec = Clamped<uint32_t>(static_cast<double>(wfx.nBlockAlign) *
                                          static_cast<double>(wfx.nSamplesPerSec));
  return wfx;
}

} // namespace

mdlACM& mdlACM::Shared() {
  // Built on the first call; the language makes this happen once even when several threads arrive
  // together.
  static mdlACM catalogue(AcmDriverRegistry::Installed());
  return catalogue;
}

bool mdlACM::RebuildCatalogue() {
  catalogue_ = {};
  AcmCatalogueBuilder builder(registry_, filter_, lookup_);
  const bool bListed = builder.Build();
  // Taken even when Build reports failure, so nothing listed for an earlier filter remains.
  catalogue_ = std::move(builder.Catalogue());
  if (builder.Match()) found_ = std::move(*builder.Match());
  return bListed;
}

int32_t mdlACM::GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                        int32_t lBitsPerSample, uint32_t fdwEnum, IAcmCatalogueEvents& events) {
  std::vector<std::string> raised;
  int32_t lLastCount = 0;
  bool bListed = false;
  {
    const std::lock_guard lock(mutex_);
    filter_.wfxTemplate = TemplateFor(lFormatTag, lSamplesPerSec, lChannels, lBitsPerSample);
    filter_.fdwEnum = fdwEnum;
    bListed = RebuildCatalogue();
    if (bListed) {
      for (const AcmCatalogueDriver& driver : catalogue_.drivers) {
        if (driver.tags.empty()) continue;
        if (TagFormatCountLocked(driver.tags.front().sFormatTag) < 1) continue;
        for (const AcmCatalogueTag& tag : driver.tags)
          raised.push_back(tag.sFormatTag);
        // Overwritten for each driver, not summed: drivers raising 3 and then 2 tags cause five
        // events and a result of 2.
        lLastCount = static_cast<int32_t>(driver.tags.size());
      }
    }
  }
  if (!bListed) {
    events.CatalogueError(kErrEnumCodecs, kTextEnumCodecs);
    return 0;
  }
  // Runs on the copied names, because a handler may start a rebuild that replaces the catalogue.
  for (const std::string& sTag : raised)
    events.TagCodecs(sTag);
  return lLastCount;
}

int32_t mdlACM::TagFormatCount(const std::string& sName) const {
  const std::lock_guard lock(mutex_);
  return TagFormatCountLocked(sName);
}

int32_t mdlACM::TagFormatCountLocked(const std::string& sName) const {
  const AcmCatalogue::TagPlace place = catalogue_.FirstTagStartingWith(sName);
  return place.tag ? static_cast<int32_t>(place.tag->formats.size()) : 0;
}

std::string mdlACM::GetTagInfo(const std::string& sTagName) const {
  const std::lock_guard lock(mutex_);
  const AcmCatalogue::TagPlace place = catalogue_.FirstTagStartingWith(sTagName);
  if (!place.driver) return "";
  const AcmCatalogueDriver& driver = *place.driver;
  return driver.sLongName + "\r\n" + driver.sFeatures + "\r\n" + driver.sCopyright + "\r\n" +
         driver.sLicensing + "\r\n";
}

int32_t mdlACM::GetFormatsByTag(const std::string& sTagsName, IAcmCatalogueEvents& events) const {
  std::vector<std::string> formats;
  {
    const std::lock_guard lock(mutex_);
    const AcmCatalogue::TagPlace place = catalogue_.FirstTagStartingWith(sTagsName);
    if (!place.tag) return 0;
    for (const AcmCatalogueFormat& format : place.tag->formats)
      formats.push_back(format.sFormat);
  }
  for (const std::string& sFormat : formats)
    events.TagFormats(sFormat);
  // Three formats return 2. A single format returns 0, the same as no matching tag, and a tag
  // without formats returns -1.
  return static_cast<int32_t>(formats.size()) - 1;
}

// The result is copied while the lock is still held, so a rebuild on another thread cannot alter
// it midway.
AcmFoundFormat mdlACM::FindACMFormat(const std::string& sTag, const std::string& sFormat) {
  const std::lock_guard lock(mutex_);
  lookup_ = {sTag, sFormat};
  RebuildCatalogue();
  // Nothing matched: the target stays what the last match made it.
  return found_;
}

} // namespace trackfuse
