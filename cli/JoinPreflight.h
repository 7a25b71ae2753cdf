#pragma once
// What the command line checks before it starts a join, so that a mistake
// costs neither an input nor a confusing result.

#include <vector>

#include "InputSurvey.h"
#include "JoinRequest.h"
#include "ReportingEvents.h"
#include "trackfuse/AudioJoin.h"

namespace trackfuse::cli {

class JoinPreflight {
public:
  JoinPreflight(IAudioJoin& join, ReportingEvents& events) : join_(join), events_(events) {}

  // One error line for each input that does not open, with why; true when
  // they all open.
  static bool ReportInputsThatDoNotOpen(const std::vector<SurveyedInput>& inputs);

  // Throws UsageError for a --start at or past the end of its input, which
  // the component would ignore, joining the whole input; warns of a --length
  // that runs past the end. inputs are the entries', in order.
  static void CheckWindows(const JoinRequest& request, const std::vector<SurveyedInput>& inputs);

  // Throws UsageError for a --rate or --channels beyond the target's limits,
  // or a --rate the converter cannot reach from one of the inputs' rates.
  static void CheckFormat(const JoinRequest& request, const std::vector<SurveyedInput>& inputs);

  // Throws the component's ComponentError (error 6) when the destination is
  // one of the inputs, by any name; writing it would destroy that input.
  void CheckDestination(const JoinRequest& request);

  // For the ACM target: throws UsageError, listing the tags, when no format
  // the first input (in format) converts to matches the request's tag and
  // format texts, which would leave the join without a target. False, with
  // the Error event printed, when the catalogue cannot be listed.
  bool AcmPairMatches(const JoinRequest& request, const WAV_Properties& format);

private:
  IAudioJoin& join_;
  ReportingEvents& events_;
};

} // namespace trackfuse::cli
