#pragma once
// Splits one cue sheet line into words; a word in double quotes may hold
// spaces. An unterminated quote runs to the end of the line.

#include <string>
#include <string_view>
#include <vector>

namespace trackfuse::cdrom {

class CueTokenizer {
public:
  static std::vector<std::string> Split(std::string_view line);
};

} // namespace trackfuse::cdrom
