#pragma once
// The names of the join targets on the command line and the file extensions
// that select them when --to is not given.

#include <optional>
#include <string>

#include "trackfuse/Records.h"

namespace trackfuse::cli {

class TargetTable {
public:
  // "wav", "acm", ... -> the target; nothing for an unknown name.
  static std::optional<eJoinTo> FromName(const std::string& sName);
  // The target an output path's extension implies (case does not matter).
  static std::optional<eJoinTo> FromPath(const std::string& sPath);
  // "wav" for JOIN_TO_WAV, ...
  static std::string NameOf(eJoinTo eTarget);
  // "wav|acm|mp3|..." for help and messages.
  static std::string Names();
};

} // namespace trackfuse::cli
