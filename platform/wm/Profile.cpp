/*
 * Keeps a version and at most one stream configuration, and gives the service a way from an
 * IWMProfile back to its own object. AddStream stores a private copy, which AudioStream then shows
 * to the service.
 */
#include "platform/wm/Profile.h"

namespace trackfuse::wm {

namespace {

// Answered only by this service's own profiles.
constexpr GUID kIidProfileObject = {
    0x2f64a0d3, 0x51c9, 0x4e0b, {0x8d, 0x17, 0x6a, 0xe2, 0x39, 0x90, 0xb4, 0x5c}};

} // namespace

Profile* Profile::From(IWMProfile* profile) {
  if (!profile) return nullptr;
  void* object = nullptr;
  if (profile->QueryInterface(kIidProfileObject, &object) != S_OK) return nullptr;
  auto* own = static_cast<Profile*>(object);
  own->Release(); // the caller's reference keeps it alive
  return own;
}

HRESULT Profile::QueryInterface(const GUID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown) return HandOut<IWMProfile>(this, ppv);
  // The pointer handed out is the Profile itself and not one of its interfaces, because From casts
  // the void pointer straight back to Profile.
  if (riid == kIidProfileObject) {
    AddRef();
    *ppv = this;
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT Profile::GetVersion(uint32_t* pdwVersion) {
  if (!pdwVersion) return E_POINTER;
  *pdwVersion = dwVersion_;
  return S_OK;
}

HRESULT Profile::GetStreamCount(uint32_t* pcStreams) {
  if (!pcStreams) return E_POINTER;
  *pcStreams = stream_ ? 1 : 0;
  return S_OK;
}

HRESULT Profile::AddStream(IWMStreamConfig* pConfig) {
  if (!pConfig) return E_POINTER;
  const StreamConfig* config = StreamConfig::From(pConfig);
  if (!config || config->StreamNumber() == 0) return E_INVALIDARG;
  // The writer makes files of one audio stream.
  if (stream_) return NS_E_INVALID_REQUEST;
  // Copied, so a later SetStreamNumber on the caller's configuration leaves the profile as it was.
  stream_ = WmPtr<StreamConfig>(config->Copy());
  return S_OK;
}

} // namespace trackfuse::wm
