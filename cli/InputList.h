#pragma once
// A file that lists inputs for --list FILE and @FILE: one input a line, with
// an optional START [LENGTH] after its path; blank lines and lines starting
// with '#' are skipped. A line that names an existing file as a whole is a
// path, so names may hold spaces; relative paths are taken from the list
// file's folder.

#include <string>
#include <vector>

#include "JoinRequest.h"

namespace trackfuse::cli {

class InputList {
public:
  // Throws UsageError when the list cannot be read or a line's time is not
  // one, naming the list and the line.
  static std::vector<JoinEntry> Read(const std::string& sListPath);
};

} // namespace trackfuse::cli
