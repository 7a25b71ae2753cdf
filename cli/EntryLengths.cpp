#include "EntryLengths.h"

#include <algorithm>

namespace trackfuse::cli {

std::vector<int64_t> EntryLengths::Of(const std::vector<JoinEntry>& entries,
                                      const std::vector<SurveyedInput>& inputs) {
  std::vector<int64_t> lengths;
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool bOpen = i < inputs.size() && inputs[i].bOpen;
    lengths.push_back(bOpen ? OfWindow(entries[i], std::max(inputs[i].msDuration, 0)) : 0);
  }
  return lengths;
}

int64_t EntryLengths::OfWindow(const JoinEntry& entry, int64_t msDuration) {
  int64_t msFrom = entry.msFrom;
  // The component joins the whole input for a start at or past its end.
  if (msFrom <= 0 || msFrom >= msDuration) msFrom = 0;
  const int64_t msLeft = msDuration - msFrom;
  return entry.msLen > 0 ? std::min(int64_t{entry.msLen}, msLeft) : msLeft;
}

} // namespace trackfuse::cli
