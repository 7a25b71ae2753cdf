#pragma once
// Whether a join's destination is one of its sources, by any name: the
// encoder truncates its destination, so a source it names would be lost.

#include <string>
#include <vector>

namespace trackfuse {

bool DestinationIsASource(const std::string& sDestination, const std::vector<std::string>& sources);

} // namespace trackfuse
