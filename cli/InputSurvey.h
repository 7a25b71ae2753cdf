#pragma once
// Every input of a join opened once before anything is written: what it is
// (rate, channels, length) or, for one that does not open, why not, in words
// a user can act on.

#include <cstdint>
#include <string>
#include <vector>

#include "JoinRequest.h"
#include "ReportingEvents.h"
#include "trackfuse/AudioJoin.h"

namespace trackfuse::cli {

struct SurveyedInput {
  std::string sPath;
  bool bOpen = false;
  std::string sProblem; // why it does not open; empty when it does
  int32_t lSampleRate = 0;
  int16_t nChannels = 0;
  int32_t nBitsPerSample = 0;
  int32_t lFormatTag = 0;
  int32_t msDuration = 0;
};

class InputSurvey {
public:
  static std::vector<SurveyedInput> Take(IAudioJoin& join, ReportingEvents& events,
                                         const std::vector<JoinEntry>& entries);
};

} // namespace trackfuse::cli
