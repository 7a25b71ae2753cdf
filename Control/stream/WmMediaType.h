#pragma once
// The media type a props object of the media service describes, fetched in
// the two calls its protocol takes, into memory aligned for the record.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wm/wmsdk.h"

namespace trackfuse {

class WmMediaType {
public:
  // False when the props cannot give it.
  bool FetchFrom(wm::IWMMediaProps& props);
  const wm::WM_MEDIA_TYPE* Record() const;
  // The format, when the type is audio PCM with a WAVEFORMATEX block.
  std::optional<WAVEFORMATEX> PcmFormat() const;

private:
  std::vector<uint64_t> storage_;
};

} // namespace trackfuse
