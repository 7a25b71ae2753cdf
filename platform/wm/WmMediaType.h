#pragma once
// The media type a props object describes, fetched in the two calls its
// protocol takes into memory aligned for the record. For the service's users
// and for the service itself, which takes props made anywhere.

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/wm/wmsdk.h"

namespace trackfuse::wm {

class WmMediaType {
public:
  // False when the props cannot give it, or give a record whose format block
  // lies outside what they filled in.
  bool FetchFrom(IWMMediaProps& props) {
    storage_.clear();
    uint32_t cbType = 0;
    if (!Succeeded(props.GetMediaType(nullptr, &cbType)) || cbType < sizeof(WM_MEDIA_TYPE) ||
        cbType > kMaxBytes)
      return false;
    // WM_MEDIA_TYPE holds pointers: the buffer is aligned for them.
    storage_.resize((cbType + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    auto* pType = reinterpret_cast<WM_MEDIA_TYPE*>(storage_.data());
    const auto* begin = reinterpret_cast<const uint8_t*>(storage_.data());
    if (!Succeeded(props.GetMediaType(pType, &cbType)) ||
        (pType->pbFormat && (pType->pbFormat < begin || pType->pbFormat > begin + cbType ||
                             pType->cbFormat > size_t(begin + cbType - pType->pbFormat)))) {
      storage_.clear();
      return false;
    }
    return true;
  }

  const WM_MEDIA_TYPE* Record() const {
    return storage_.empty() ? nullptr : reinterpret_cast<const WM_MEDIA_TYPE*>(storage_.data());
  }

  // The format, when the type is audio PCM with a WAVEFORMATEX block.
  std::optional<WAVEFORMATEX> PcmFormat() const {
    const WM_MEDIA_TYPE* pType = Record();
    if (!pType || !(pType->majortype == WMMEDIATYPE_Audio) ||
        !(pType->subtype == WMMEDIASUBTYPE_PCM) || !pType->pbFormat ||
        pType->cbFormat < sizeof(WAVEFORMATEX))
      return std::nullopt;
    WAVEFORMATEX wfx;
    std::memcpy(&wfx, pType->pbFormat, sizeof wfx);
    return wfx;
  }

  // Puts wfx in the place of the type's PCM format; false when it has none.
  bool SetPcmFormat(const WAVEFORMATEX& wfx) {
    if (!PcmFormat()) return false;
    std::memcpy(reinterpret_cast<WM_MEDIA_TYPE*>(storage_.data())->pbFormat, &wfx, sizeof wfx);
    return true;
  }

private:
  static constexpr uint32_t kMaxBytes = 1u << 16;
  std::vector<uint64_t> storage_;
};

} // namespace trackfuse::wm
