#pragma once
// The media service's exports ("wmvcore.dll"): the reader the Windows Media
// decoder drives, the profile manager and writer the WMA encoder drives.

#include "Control/stream/BoundLibrary.h"
#include "platform/wm/wmsdk.h"

namespace trackfuse {

class WmvcoreBinding final : private BoundLibrary {
public:
  WmvcoreBinding() : BoundLibrary("wmvcore.dll") {}
  using BoundLibrary::Available;
  using BoundLibrary::Unload;

  wm::HRESULT CreateSyncReader(wm::IWMSyncReader** ppSyncReader) const {
    return CallAs<decltype(::WMCreateSyncReader)>("WMCreateSyncReader", nullptr,
                                                  wm::WMT_RIGHT_PLAYBACK, ppSyncReader);
  }
  wm::HRESULT CreateProfileManager(wm::IWMProfileManager** ppProfileManager) const {
    return CallAs<decltype(::WMCreateProfileManager)>("WMCreateProfileManager", ppProfileManager);
  }
  wm::HRESULT CreateWriter(wm::IWMWriter** ppWriter) const {
    return CallAs<decltype(::WMCreateWriter)>("WMCreateWriter", nullptr, ppWriter);
  }
};

} // namespace trackfuse
