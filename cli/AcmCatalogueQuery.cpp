/*
 * Gathers the names the component raises as events into plain lists. While a CatalogueNames object
 * is in scope it collects what the component raises, and List moves the result out, first for the
 * tags and then for each tag's formats. Info depends on an earlier List, while the two static
 * helpers look only at the listing passed to them.
 */
#include "AcmCatalogueQuery.h"

namespace trackfuse::cli {

namespace {

// The format code of PCM: the sources the catalogue is listed for.
constexpr int32_t kPcmFormatTag = 1;

} // namespace

std::string AcmListFilter::Describe() const {
  return std::to_string(lSampleRate) + " Hz, " + std::to_string(lChannels) +
         (lChannels == 1 ? " channel, " : " channels, ") + std::to_string(lBitsPerSample) + " bits";
}

std::optional<std::vector<AcmTagListing>> AcmCatalogueQuery::List(const AcmListFilter& filter) {
  // A rise in this count is the only sign of failure used here; no tags and no new error is a
  // valid, empty result.
  const int32_t nErrorsBefore = events_.ErrorCount();
  std::vector<std::string> tags;
  {
    ReportingEvents::CatalogueNames names(events_);
    join_.GetTags(kPcmFormatTag, filter.lSampleRate, filter.lChannels, filter.lBitsPerSample,
                  filter.eMode);
    tags = std::move(names.tags);
  }
  if (events_.ErrorCount() != nErrorsBefore) return std::nullopt;
  std::vector<AcmTagListing> listing;
  for (std::string& sTag : tags) {
    // A fresh collector for each tag keeps its formats apart from those of the tag before.
    ReportingEvents::CatalogueNames names(events_);
    join_.GetFormatsByTag(sTag);
    // The tag is moved only now, after GetFormatsByTag has used it.
    listing.push_back({std::move(sTag), std::move(names.formats)});
  }
  return listing;
}

std::string AcmCatalogueQuery::Info(const std::string& sTag) {
  std::string sInfo = join_.GetTagInfo(sTag);
  // The component ends each text with CR LF; a terminal wants LF.
  std::string sLines;
  for (char ch : sInfo)
    if (ch != '\r') sLines += ch;
  return sLines;
}

std::vector<std::string> AcmCatalogueQuery::Matches(const std::vector<AcmTagListing>& listing,
                                                    const std::string& sTag,
                                                    const std::string& sFormat) {
  std::vector<std::string> matches;
  for (const AcmTagListing& tag : listing) {
    // The search is case-sensitive, and an empty sTag or sFormat is found in every name, so it
    // filters nothing out.
    if (tag.sTag.find(sTag) == std::string::npos) continue;
    for (const std::string& format : tag.formats)
      if (format.find(sFormat) != std::string::npos) matches.push_back(tag.sTag + ": " + format);
  }
  return matches;
}

std::string AcmCatalogueQuery::TagNames(const std::vector<AcmTagListing>& listing) {
  std::string sNames;
  for (const AcmTagListing& tag : listing)
    sNames += (sNames.empty() ? "" : ", ") + tag.sTag;
  return sNames.empty() ? "none" : sNames;
}

} // namespace trackfuse::cli
