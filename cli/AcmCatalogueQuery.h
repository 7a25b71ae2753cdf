#pragma once
// The component's ACM codec catalogue as lists: the tags GetTags raises for
// a source format, each with the formats GetFormatsByTag raises for it. The
// events are counted, never the return values (those are per driver, and
// one less than the count).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ReportingEvents.h"
#include "trackfuse/AudioJoin.h"

namespace trackfuse::cli {

struct AcmTagListing {
  std::string sTag;
  std::vector<std::string> formats;
};

// What the catalogue is listed for: a PCM source and the enumeration flags.
struct AcmListFilter {
  int32_t lSampleRate = 44100;
  int32_t lChannels = 2;
  int32_t lBitsPerSample = 16;
  eTagsMode eMode = ACM_CONVERT;

  // "44100 Hz, 2 channels, 16 bits"
  std::string Describe() const;
};

class AcmCatalogueQuery {
public:
  AcmCatalogueQuery(IAudioJoin& join, ReportingEvents& events) : join_(join), events_(events) {}

  // Rebuilds the catalogue for the filter. Nothing when it could not be
  // built (the Error event has been printed).
  std::optional<std::vector<AcmTagListing>> List(const AcmListFilter& filter);
  // The description of the driver of the first tag whose name begins with
  // sTag, one text per line; "" when there is none. Reads what List built.
  std::string Info(const std::string& sTag);

  // Every listed format whose tag name contains sTag and whose own name
  // contains sFormat, in listing order, as "TAG: FORMAT": SetACM takes the
  // last one.
  static std::vector<std::string> Matches(const std::vector<AcmTagListing>& listing,
                                          const std::string& sTag, const std::string& sFormat);
  // "PCM, GSM 6.10", or "none".
  static std::string TagNames(const std::vector<AcmTagListing>& listing);

private:
  IAudioJoin& join_;
  ReportingEvents& events_;
};

} // namespace trackfuse::cli
