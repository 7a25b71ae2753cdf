#pragma once
// The check a join makes before it writes anything: its destination must not
// be one of its sources, by any name (symlinks, hard links and other
// spellings of a path count). For hosts that want it said before a join starts.

#include <string>
#include <vector>

#include "trackfuse/Types.h"

namespace trackfuse {

// Throws ComponentError(6, "Destination is one of the source files") when
// sDestination names the same file as one of sources.
TRACKFUSE_API void CheckDestinationIsNoSource(const std::string& sDestination,
                                              const std::vector<std::string>& sources);

} // namespace trackfuse
