#pragma once
// The profile manager: empty profiles, and through IWMCodecInfo2 the WMA
// encoders and the formats each offers.

#include "platform/wm/ComObject.h"

namespace trackfuse::wm {

struct WmaCodec;

class ProfileManager final : public ComObject<IWMProfileManager, IWMCodecInfo2> {
public:
  static ProfileManager* Create() { return new ProfileManager; }

  HRESULT QueryInterface(const GUID& riid, void** ppv) override;
  HRESULT CreateEmptyProfile(uint32_t dwVersion, IWMProfile** ppProfile) override;

  HRESULT GetCodecInfoCount(const GUID& guidType, uint32_t* pcCodecs) override;
  HRESULT GetCodecFormatCount(const GUID& guidType, uint32_t dwCodecIndex,
                              uint32_t* pcFormat) override;
  HRESULT GetCodecFormat(const GUID& guidType, uint32_t dwCodecIndex, uint32_t dwFormatIndex,
                         IWMStreamConfig** ppIStreamConfig) override;
  HRESULT GetCodecName(const GUID& guidType, uint32_t dwCodecIndex, char16_t* wszName,
                       uint32_t* pcchName) override;
  HRESULT GetCodecFormatDesc(const GUID& guidType, uint32_t dwCodecIndex, uint32_t dwFormatIndex,
                             IWMStreamConfig** ppIStreamConfig, char16_t* wszDesc,
                             uint32_t* pcchDesc) override;

private:
  ProfileManager() = default;
  // The codec at an index of the audio list; null when out of range.
  static const WmaCodec* CodecAt(const GUID& guidType, uint32_t dwCodecIndex);
};

} // namespace trackfuse::wm
