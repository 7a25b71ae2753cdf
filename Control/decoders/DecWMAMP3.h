#pragma once

#include "Control/decoders/cUnavailableDecoder.h"

namespace trackfuse {

// Not readable in this build yet; claims its extensions and refuses to open.
class DecWMAMP3 final : public cUnavailableDecoder {
public:
  DecWMAMP3() : cUnavailableDecoder({"wma", "mp3", "wmv"}) {}
};

} // namespace trackfuse
