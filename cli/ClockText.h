#pragma once
// Spans of time as the command line prints them: h:mm:ss, or h:mm:ss.mmm
// where a length is to the millisecond.

#include <cstdint>
#include <cstdio>
#include <string>

namespace trackfuse::cli {

inline std::string ClockText(int64_t ms, bool bMilliseconds = false) {
  if (ms < 0) ms = 0;
  const long long s = ms / 1000;
  char sz[48];
  if (bMilliseconds)
    std::snprintf(sz, sizeof sz, "%lld:%02lld:%02lld.%03lld", s / 3600, s / 60 % 60, s % 60,
                  static_cast<long long>(ms % 1000));
  else
    std::snprintf(sz, sizeof sz, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return sz;
}

} // namespace trackfuse::cli
