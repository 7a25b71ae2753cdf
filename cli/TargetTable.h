#pragma once
// The names of the join targets on the command line and the file extensions
// that select them when --to is not given.

#include <optional>
#include <string>

#include "trackfuse/Records.h"
#include "trackfuse/Types.h"

namespace trackfuse::cli {

// The sample rates and channel counts a target writes, as the README's table
// of each target's limits gives them.
struct TargetLimits {
  int32_t lMinRate = 0;
  int32_t lMaxRate = 0;
  int32_t nMaxChannels = 0;
};

class TargetTable {
public:
  // "wav", "acm", ... -> the target; nothing for an unknown name.
  static std::optional<eJoinTo> FromName(const std::string& sName);
  // The target an output path's extension implies (case does not matter).
  static std::optional<eJoinTo> FromPath(const std::string& sPath);
  // "wav" for JOIN_TO_WAV, ...
  static std::string NameOf(eJoinTo eTarget);
  // All zero for acm, whose format decides.
  static TargetLimits LimitsOf(eJoinTo eTarget);
  // "wav|acm|mp3|..." for help and messages.
  static std::string Names();
};

} // namespace trackfuse::cli
