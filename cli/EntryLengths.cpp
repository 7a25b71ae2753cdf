#include "EntryLengths.h"

#include <algorithm>

#include "OpenedInput.h"

namespace trackfuse::cli {

std::vector<int64_t> EntryLengths::Measure(IAudioJoin& join, ReportingEvents& events,
                                           const JoinRequest& request) {
  std::vector<int64_t> lengths;
  for (const JoinEntry& entry : request.entries) {
    OpenedInput input(join, events, entry.sPath);
    lengths.push_back(input.IsOpen() ? OfWindow(entry, std::max(join.Info_Duration(), 0)) : 0);
  }
  return lengths;
}

int64_t EntryLengths::OfWindow(const JoinEntry& entry, int64_t msDuration) {
  int64_t msFrom = int64_t{entry.lFromSecs} * 1000;
  // The component joins the whole input for a start at or past its end.
  if (msFrom <= 0 || msFrom >= msDuration) msFrom = 0;
  const int64_t msLeft = msDuration - msFrom;
  return entry.lLenSecs > 0 ? std::min(int64_t{entry.lLenSecs} * 1000, msLeft) : msLeft;
}

} // namespace trackfuse::cli
