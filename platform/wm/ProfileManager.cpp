/*
 * Makes empty profiles and lists the installed WMA codecs with their formats, by index. The codec
 * calls other than the count go through CodecAt, which turns a wrong media type or index into null
 * and so into E_INVALIDARG. A format leaves as a new StreamConfig, which the caller can number and
 * add to a profile. Names and descriptions share the length protocol of CopyText.
 */
#include "platform/wm/ProfileManager.h"

#include <cstring>
#include <string_view>

#include "platform/wm/Profile.h"
#include "platform/wm/StreamConfig.h"
#include "platform/wm/WmaCodecs.h"

namespace trackfuse::wm {

namespace {

// CreateEmptyProfile wants an exact match, so a version between two entries is refused.
constexpr uint32_t kProfileVersions[] = {0x40000, 0x70000, 0x80000, WMT_VER_9_0};

// The length protocol of the name calls: a null buffer asks for the length
// (in characters, with the NUL); a short one gets the length and
// ASF_E_BUFFERTOOSMALL.
HRESULT CopyText(std::u16string_view text, char16_t* buffer, uint32_t* pcch) {
  if (!pcch) return E_POINTER;
  const auto cchNeeded = static_cast<uint32_t>(text.size() + 1);
  if (!buffer) {
    *pcch = cchNeeded;
    return S_OK;
  }
  // On entry *pcch is the buffer's room in characters, on return the length needed. A text of 3
  // characters needs 4: with room for 3 nothing is written, and *pcch becomes 4 for the next try.
  if (*pcch < cchNeeded) {
    *pcch = cchNeeded;
    return ASF_E_BUFFERTOOSMALL;
  }
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  buffer[text.size()] = u'\0';
  *pcch = cchNeeded;
  return S_OK;
}

} // namespace

HRESULT ProfileManager::QueryInterface(const GUID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown goes out through IWMProfileManager whichever interface was asked, since COM tells
  // objects apart by that one pointer.
  if (riid == IID_IUnknown) return HandOut<IWMProfileManager>(this, ppv);
  if (riid == IID_IWMCodecInfo2) return HandOut<IWMCodecInfo2>(this, ppv);
  return E_NOINTERFACE;
}

HRESULT ProfileManager::CreateEmptyProfile(uint32_t dwVersion, IWMProfile** ppProfile) {
  if (!ppProfile) return E_POINTER;
  *ppProfile = nullptr;
  bool bKnown = false;
  for (uint32_t v : kProfileVersions)
    bKnown = bKnown || v == dwVersion;
  if (!bKnown) return E_INVALIDARG;
  return HandOutNew(Profile::Create(dwVersion), ppProfile);
}

// StreamConfig keeps a reference to the codec it is made from, so the list entries must outlive
// every configuration handed out.
const WmaCodec* ProfileManager::CodecAt(const GUID& guidType, uint32_t dwCodecIndex) {
  const auto& codecs = InstalledWmaCodecs();
  if (!(guidType == WMMEDIATYPE_Audio) || dwCodecIndex >= codecs.size()) return nullptr;
  return &codecs[dwCodecIndex];
}

HRESULT ProfileManager::GetCodecInfoCount(const GUID& guidType, uint32_t* pcCodecs) {
  if (!pcCodecs) return E_POINTER;
  *pcCodecs =
      guidType == WMMEDIATYPE_Audio ? static_cast<uint32_t>(InstalledWmaCodecs().size()) : 0;
  return S_OK;
}

HRESULT ProfileManager::GetCodecFormatCount(const GUID& guidType, uint32_t dwCodecIndex,
                                            uint32_t* pcFormat) {
  if (!pcFormat) return E_POINTER;
  const WmaCodec* codec = CodecAt(guidType, dwCodecIndex);
  if (!codec) return E_INVALIDARG;
  *pcFormat = static_cast<uint32_t>(codec->formats.size());
  return S_OK;
}

HRESULT ProfileManager::GetCodecFormat(const GUID& guidType, uint32_t dwCodecIndex,
                                       uint32_t dwFormatIndex, IWMStreamConfig** ppIStreamConfig) {
  if (!ppIStreamConfig) return E_POINTER;
  *ppIStreamConfig = nullptr;
  const WmaCodec* codec = CodecAt(guidType, dwCodecIndex);
  if (!codec || dwFormatIndex >= codec->formats.size()) return E_INVALIDARG;
  return HandOutNew(StreamConfig::Create(*codec, codec->formats[dwFormatIndex]), ppIStreamConfig);
}

HRESULT ProfileManager::GetCodecName(const GUID& guidType, uint32_t dwCodecIndex, char16_t* wszName,
                                     uint32_t* pcchName) {
  if (!pcchName) return E_POINTER;
  const WmaCodec* codec = CodecAt(guidType, dwCodecIndex);
  if (!codec) return E_INVALIDARG;
  return CopyText(codec->name, wszName, pcchName);
}

HRESULT ProfileManager::GetCodecFormatDesc(const GUID& guidType, uint32_t dwCodecIndex,
                                           uint32_t dwFormatIndex,
                                           IWMStreamConfig** ppIStreamConfig, char16_t* wszDesc,
                                           uint32_t* pcchDesc) {
  if (!pcchDesc) return E_POINTER;
  if (ppIStreamConfig) *ppIStreamConfig = nullptr;
  const WmaCodec* codec = CodecAt(guidType, dwCodecIndex);
  if (!codec || dwFormatIndex >= codec->formats.size()) return E_INVALIDARG;
  const WmaFormat& format = codec->formats[dwFormatIndex];
  const HRESULT hr = CopyText(DescriptionOf(format), wszDesc, pcchDesc);
  // Made only once the text call has succeeded, so a short buffer leaves the caller a null and
  // nothing to release. Asking for the length with a null wszDesc also succeeds, and then hands
  // out a configuration the caller must release.
  if (hr == S_OK && ppIStreamConfig) *ppIStreamConfig = StreamConfig::Create(*codec, format);
  return hr;
}

} // namespace trackfuse::wm
