#pragma once
// One WMA stream of a profile: its codec, format and stream number.

#include "platform/wm/ComObject.h"
#include "platform/wm/WmaCodecs.h"

namespace trackfuse::wm {

class StreamConfig final : public ComObject<IWMStreamConfig> {
public:
  static StreamConfig* Create(const WmaCodec& codec, const WmaFormat& format);
  // The object behind a configuration this service handed out; null for one
  // made elsewhere.
  static StreamConfig* From(IWMStreamConfig* config);

  HRESULT QueryInterface(const GUID& riid, void** ppv) override;
  HRESULT GetStreamType(GUID* pguidStreamType) override;
  HRESULT GetStreamNumber(uint16_t* pwStreamNum) override;
  HRESULT SetStreamNumber(uint16_t wStreamNum) override;
  HRESULT GetBitrate(uint32_t* pdwBitrate) override;

  StreamConfig* Copy() const;
  const WmaCodec& Codec() const { return codec_; }
  const WmaFormat& Format() const { return format_; }
  uint16_t StreamNumber() const { return wStreamNum_; }

private:
  StreamConfig(const WmaCodec& codec, const WmaFormat& format) : codec_(codec), format_(format) {}

  const WmaCodec& codec_; // an entry of InstalledWmaCodecs()
  WmaFormat format_;
  uint16_t wStreamNum_ = 0; // 0 until set
};

} // namespace trackfuse::wm
