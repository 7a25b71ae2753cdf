#pragma once
// What a join reads and what it writes: the source formats with the
// extensions that name them, and each target's limits. `trackfuse formats`
// prints it as text and as JSON.

#include <span>

#include "trackfuse/Records.h"

namespace trackfuse::cli {

struct SourceFormat {
  const char* szName;
  const char* szExtensions; // space-separated, with their dots
  const char* szWhat;
};

struct TargetDescription {
  eJoinTo eTarget; // its name is TargetTable's
  const char* szRate;
  const char* szChannels;
  const char* szLength; // nullptr: no limit of its own
};

class FormatTable {
public:
  static std::span<const SourceFormat> Sources();
  static std::span<const TargetDescription> Targets();
  // How an input finds its decoder, for the text and the JSON alike.
  static const char* SourceNote();
};

} // namespace trackfuse::cli
