#pragma once
// How much audio each entry of a join brings, in milliseconds: its window
// where it has one, else the input's duration, as the component reads it.

#include <cstdint>
#include <vector>

#include "InputSurvey.h"
#include "JoinRequest.h"

namespace trackfuse::cli {

class EntryLengths {
public:
  // One length per entry, in order, from the survey of its input (same
  // order); an input that does not open brings 0.
  static std::vector<int64_t> Of(const std::vector<JoinEntry>& entries,
                                 const std::vector<SurveyedInput>& inputs);

  // The part of an input of msDuration that the entry's window joins.
  static int64_t OfWindow(const JoinEntry& entry, int64_t msDuration);
};

} // namespace trackfuse::cli
