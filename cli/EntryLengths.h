#pragma once
// How much audio each entry of a join brings, in milliseconds: its window
// where it has one, else the input's duration, as the component reads it.

#include <cstdint>
#include <vector>

#include "JoinRequest.h"
#include "ReportingEvents.h"
#include "trackfuse/AudioJoin.h"

namespace trackfuse::cli {

class EntryLengths {
public:
  // One length per entry, in order; an input that does not open brings 0.
  // Opens each input once, with its errors muted: the join reports them.
  static std::vector<int64_t> Measure(IAudioJoin& join, ReportingEvents& events,
                                      const JoinRequest& request);

  // The part of an input of msDuration that the entry's window joins.
  static int64_t OfWindow(const JoinEntry& entry, int64_t msDuration);
};

} // namespace trackfuse::cli
