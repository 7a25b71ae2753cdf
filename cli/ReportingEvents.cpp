/*
 * Counts and prints component errors unless muted, and passes catalogue names to the current
 * collector, if there is one.
 */
#include "ReportingEvents.h"

#include "Diagnostics.h"

namespace trackfuse::cli {

void ReportingEvents::Error(int32_t lErrNum, const std::string& sErrDescription) {
  // Mutes nest by count, so errors stay hidden until the last one ends.
  if (nMuted_ > 0) return;
  ++nErrors_;
  BeforeReport();
  ReportComponentError(lErrNum, sErrDescription,
                       pJoin_ ? pJoin_->LastErrorDetail() : ErrorDetail{});
}

void ReportingEvents::TagCodecs(const std::string& sTagName) {
  if (pNames_) pNames_->tags.push_back(sTagName);
}

void ReportingEvents::TagFormats(const std::string& sTagFormat) {
  if (pNames_) pNames_->formats.push_back(sTagFormat);
}

} // namespace trackfuse::cli
