// The writer half of the service's exports.

#include "platform/common/FfmpegLog.h"
#include "platform/wm/AsfWriter.h"
#include "platform/wm/ProfileManager.h"

using namespace trackfuse::wm;

extern "C" {

// A null pointer is refused before anything is created, and FFmpeg's log is routed before the
// manager exists.
TRACKFUSE_WM_EXPORT HRESULT WMCreateProfileManager(IWMProfileManager** ppProfileManager) {
  if (!ppProfileManager) return E_POINTER;
  trackfuse::RouteFfmpegLog();
  return HandOutNew(ProfileManager::Create(), ppProfileManager);
}

// The first argument is ignored, so null works as well as any object.
TRACKFUSE_WM_EXPORT HRESULT WMCreateWriter(IUnknown*, IWMWriter** ppWriter) {
  if (!ppWriter) return E_POINTER;
  trackfuse::RouteFfmpegLog();
  return HandOutNew(AsfWriter::Create(), ppWriter);
}

} // extern "C"
