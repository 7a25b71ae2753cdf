#pragma once
// What the command line checks before it starts a join, so that a mistake
// costs neither an input nor a confusing result.

#include "JoinRequest.h"
#include "ReportingEvents.h"
#include "trackfuse/AudioJoin.h"

namespace trackfuse::cli {

class JoinPreflight {
public:
  JoinPreflight(IAudioJoin& join, ReportingEvents& events) : join_(join), events_(events) {}

  // Throws UsageError for a --start at or past the end of its input, which
  // the component would ignore, joining the whole input. Inputs that do not
  // open are left for the join to report.
  void CheckStarts(const JoinRequest& request);

  // False, with error 6 printed, when the destination is one of the inputs
  // (by any name: links and other spellings count); writing it would destroy
  // that input.
  bool DestinationIsFree(const JoinRequest& request);

private:
  IAudioJoin& join_;
  ReportingEvents& events_;
};

} // namespace trackfuse::cli
