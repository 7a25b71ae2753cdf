#pragma once
// A profile of one WMA stream, as the writer takes it.

#include "platform/wm/ComObject.h"
#include "platform/wm/StreamConfig.h"
#include "platform/wm/WmPtr.h"

namespace trackfuse::wm {

class Profile final : public ComObject<IWMProfile> {
public:
  static Profile* Create(uint32_t dwVersion) { return new Profile(dwVersion); }
  // The object behind a profile this service handed out; null for one made
  // elsewhere.
  static Profile* From(IWMProfile* profile);

  HRESULT QueryInterface(const GUID& riid, void** ppv) override;
  HRESULT GetVersion(uint32_t* pdwVersion) override;
  HRESULT GetStreamCount(uint32_t* pcStreams) override;
  HRESULT AddStream(IWMStreamConfig* pConfig) override;

  // Its one stream; null while it has none.
  const StreamConfig* AudioStream() const { return stream_.get(); }

private:
  explicit Profile(uint32_t dwVersion) : dwVersion_(dwVersion) {}

  uint32_t dwVersion_;
  WmPtr<StreamConfig> stream_;
};

} // namespace trackfuse::wm
