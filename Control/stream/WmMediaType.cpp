/*
 * Fetches a media type into storage it sizes itself and reads the PCM format from it. A pointer
 * from Record is good until the next FetchFrom, and is null after a failed one.
 */
#include "Control/stream/WmMediaType.h"

#include <cstring>

namespace trackfuse {

bool WmMediaType::FetchFrom(wm::IWMMediaProps& props) {
  storage_.clear();
  uint32_t cbType = 0;
  if (!wm::Succeeded(props.GetMediaType(nullptr, &cbType)) || cbType < sizeof(wm::WM_MEDIA_TYPE))
    return false;
  // Rounds up to whole 8-byte words: 90 bytes take (90 + 7) / 8 = 12 words.
  storage_.resize((cbType + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  if (wm::Succeeded(
          props.GetMediaType(reinterpret_cast<wm::WM_MEDIA_TYPE*>(storage_.data()), &cbType)))
    return true;
  storage_.clear();
  return false;
}

const wm::WM_MEDIA_TYPE* WmMediaType::Record() const {
  return storage_.empty() ? nullptr : reinterpret_cast<const wm::WM_MEDIA_TYPE*>(storage_.data());
}

std::optional<WAVEFORMATEX> WmMediaType::PcmFormat() const {
  const wm::WM_MEDIA_TYPE* pType = Record();
  if (!pType || !(pType->majortype == wm::WMMEDIATYPE_Audio) ||
      !(pType->subtype == wm::WMMEDIASUBTYPE_PCM) || !pType->pbFormat ||
      pType->cbFormat < sizeof(WAVEFORMATEX))
    return std::nullopt;
  WAVEFORMATEX wfx;
  // Copied because pbFormat need not be aligned for the structure.
  std::memcpy(&wfx, pType->pbFormat, sizeof wfx);
  return wfx;
}

} // namespace trackfuse
