#pragma once
// Whether a join's destination is one of its sources, by any name: the
// encoder truncates its destination, so a source it names would be lost.

#include <cstdint>
#include <string>
#include <vector>

namespace trackfuse {

inline constexpr int32_t kErrDestinationIsSource = 6;
inline constexpr const char* kTextDestinationIsSource = "Destination is one of the source files";

bool DestinationIsASource(const std::string& sDestination, const std::vector<std::string>& sources);

} // namespace trackfuse
