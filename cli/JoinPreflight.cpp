#include "JoinPreflight.h"

#include <cstdio>

#include "Diagnostics.h"
#include "OpenedInput.h"
#include "UsageError.h"
#include "platform/common/FileIdentity.h"

namespace trackfuse::cli {

namespace {

constexpr int32_t kErrDestinationIsSource = 6;
constexpr const char* kTextDestinationIsSource = "Destination is one of the source files";

std::string StartPastTheEnd(const JoinEntry& entry, int32_t msDuration) {
  char szDuration[32];
  std::snprintf(szDuration, sizeof szDuration, "%.3f", msDuration / 1000.0);
  return "--start " + std::to_string(entry.lFromSecs) + " is at or past the end of '" +
         entry.sPath + "', which lasts " + szDuration + " s";
}

} // namespace

void JoinPreflight::CheckStarts(const JoinRequest& request) {
  for (const JoinEntry& entry : request.entries) {
    if (entry.lFromSecs <= 0) continue;
    OpenedInput input(join_, events_, entry.sPath);
    if (!input.IsOpen()) continue;
    const int32_t msDuration = join_.Info_Duration();
    if (entry.lFromSecs >= msDuration / 1000.0)
      throw UsageError(StartPastTheEnd(entry, msDuration));
  }
}

bool JoinPreflight::DestinationIsFree(const JoinRequest& request) {
  const bool bTaken = FileIdentity::AnyNamesTheSameFile(
      request.sDestination, request.entries, [](const JoinEntry& entry) { return entry.sPath; });
  if (bTaken) ReportComponentError(kErrDestinationIsSource, kTextDestinationIsSource);
  return !bTaken;
}

} // namespace trackfuse::cli
