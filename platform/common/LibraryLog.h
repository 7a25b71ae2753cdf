#pragma once
// The component has no log, and the host's stderr is the host's: what the
// outside libraries report goes through here and is dropped, unless
// TRACKFUSE_LIBRARY_LOG is set (to anything but 0) to see it while debugging.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trackfuse {

inline bool LibraryLogWanted() {
  static const bool bWanted = [] {
    const char* szValue = std::getenv("TRACKFUSE_LIBRARY_LOG");
    return szValue && *szValue && std::strcmp(szValue, "0") != 0;
  }();
  return bWanted;
}

// A library's printf-style report: to stderr when asked for, else nowhere.
inline void LibraryReport(const char* szFormat, va_list args) {
  if (LibraryLogWanted()) std::vfprintf(stderr, szFormat, args);
}

} // namespace trackfuse
