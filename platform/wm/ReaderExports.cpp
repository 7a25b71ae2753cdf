// The reader's export: a new synchronous reader, nothing open.
#include "platform/common/FfmpegLog.h"
#include "platform/wm/SyncReader.h"

using namespace trackfuse::wm;

extern "C" TRACKFUSE_WM_EXPORT HRESULT WMCreateSyncReader(IUnknown*, uint32_t,
                                                          IWMSyncReader** ppSyncReader) {
  if (!ppSyncReader) return E_POINTER;
  trackfuse::RouteFfmpegLog();
  *ppSyncReader = SyncReader::Create();
  return *ppSyncReader ? S_OK : E_OUTOFMEMORY;
}
