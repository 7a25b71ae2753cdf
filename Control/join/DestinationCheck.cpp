/*
 * Tells whether a destination names the same file as one of the sources, as a plain answer or as
 * an exception.
 */
#include "Control/join/DestinationCheck.h"

#include "platform/common/FileIdentity.h"
#include "trackfuse/Destination.h"
#include "trackfuse/JoinErrors.h"

namespace trackfuse {

bool DestinationIsASource(const std::string& sDestination,
                          const std::vector<std::string>& sources) {
  // The lambda hands over each source's path unchanged, since the list already holds plain
  // strings.
  return FileIdentity::AnyNamesTheSameFile(sDestination, sources,
                                           [](const std::string& s) { return s; });
}

// Returns normally when no source matches.
void CheckDestinationIsNoSource(const std::string& sDestination,
                                const std::vector<std::string>& sources) {
  if (DestinationIsASource(sDestination, sources))
    throw ComponentError(kErrDestinationIsSource.lNumber, kErrDestinationIsSource.sText);
}

} // namespace trackfuse
