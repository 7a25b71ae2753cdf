/*
 * Describes one audio stream by codec, format and number, and lets the service get back from the
 * interface to the object. A new configuration has number 0, which Profile::AddStream refuses, so
 * SetStreamNumber must come first.
 */
#include "platform/wm/StreamConfig.h"

namespace trackfuse::wm {

namespace {

// Answered only by this service's own configurations: the way back from
// the interface to the object.
constexpr GUID kIidStreamConfigObject = {
    0x5d7c1e2a, 0x8b4f, 0x4c61, {0x9a, 0x3e, 0x21, 0x70, 0xc4, 0x5b, 0x0e, 0x91}};

constexpr uint16_t kMaxStreamNumber = 63;

} // namespace

StreamConfig* StreamConfig::Create(const WmaCodec& codec, const WmaFormat& format) {
  return new StreamConfig(codec, format);
}

StreamConfig* StreamConfig::From(IWMStreamConfig* config) {
  if (!config) return nullptr;
  void* object = nullptr;
  // An object made elsewhere doesn't know this id and refuses it, so the cast below only meets a
  // StreamConfig.
  if (config->QueryInterface(kIidStreamConfigObject, &object) != S_OK) return nullptr;
  auto* own = static_cast<StreamConfig*>(object);
  own->Release(); // the caller's reference keeps it alive
  return own;
}

HRESULT StreamConfig::QueryInterface(const GUID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown) return HandOut<IWMStreamConfig>(this, ppv);
  if (riid == kIidStreamConfigObject) {
    AddRef();
    *ppv = this;
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT StreamConfig::GetStreamType(GUID* pguidStreamType) {
  if (!pguidStreamType) return E_POINTER;
  *pguidStreamType = WMMEDIATYPE_Audio;
  return S_OK;
}

HRESULT StreamConfig::GetStreamNumber(uint16_t* pwStreamNum) {
  if (!pwStreamNum) return E_POINTER;
  *pwStreamNum = wStreamNum_;
  return S_OK;
}

HRESULT StreamConfig::SetStreamNumber(uint16_t wStreamNum) {
  // Numbers 1 to 63 are accepted. 0 is refused because it marks a number not yet set.
  if (wStreamNum < 1 || wStreamNum > kMaxStreamNumber) return E_INVALIDARG;
  wStreamNum_ = wStreamNum;
  return S_OK;
}

HRESULT StreamConfig::GetBitrate(uint32_t* pdwBitrate) {
  if (!pdwBitrate) return E_POINTER;
  *pdwBitrate = format_.bitrate;
  return S_OK;
}

StreamConfig* StreamConfig::Copy() const {
  // Built through the constructor so that the copy has a reference count of its own. The format is
  // duplicated, while the codec entry is shared, and the number has to be carried over by hand.
  auto* copy = new StreamConfig(codec_, format_);
  copy->wStreamNum_ = wStreamNum_;
  return copy;
}

} // namespace trackfuse::wm
