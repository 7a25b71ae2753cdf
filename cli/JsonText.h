#pragma once
// JSON string literals from arbitrary bytes: quotes, backslashes and control
// characters are escaped, and bytes that are not valid UTF-8 become U+FFFD
// (one per maximal ill-formed subsequence), so the output always parses.

#include <string>
#include <string_view>

namespace trackfuse::cli {

class JsonText {
public:
  // Appends s as a quoted JSON string.
  static void AppendString(std::string& sOut, std::string_view s);
  static std::string Quoted(std::string_view s);

private:
  // Length of the well-formed UTF-8 sequence at the start of s, or 0 and the
  // length of its longest ill-formed prefix in cbSkip.
  static size_t WellFormedLength(std::string_view s, size_t& cbSkip);
};

} // namespace trackfuse::cli
