/*
 * Opens a driver library, finds its entry point and lets that fill the returned list; either
 * lookup failing returns it empty.
 */
#include "platform/acm/AcmDriverPlugin.h"

#include <dlfcn.h>

#include "platform/common/SharedLibrary.h"

namespace trackfuse {

AcmDriverList LoadAcmDriverPlugin(const std::string& sFile) {
  AcmDriverList drivers;
  void* library = OpenLibraryBesideThis(sFile);
  if (!library) return drivers;
  using Entry = void (*)(AcmDriverList*);
  const auto entry = ResolveExport<Entry>(library, "trackfuse_acm_drivers");
  if (!entry) {
    // No driver came from it, so nothing needs it mapped.
    dlclose(library);
    return drivers;
  }
  entry(&drivers);
  return drivers;
}

} // namespace trackfuse
