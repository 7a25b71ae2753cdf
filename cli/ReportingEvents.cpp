#include "ReportingEvents.h"

#include "Diagnostics.h"

namespace trackfuse::cli {

void ReportingEvents::Error(int32_t lErrNum, const std::string& sErrDescription) {
  if (nMuted_ > 0) return;
  ++nErrors_;
  BeforeReport();
  ReportComponentError(lErrNum, sErrDescription,
                       pJoin_ ? pJoin_->LastErrorDetail() : ErrorDetail{});
}

} // namespace trackfuse::cli
