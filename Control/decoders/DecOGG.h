#pragma once

#include "Control/decoders/cUnavailableDecoder.h"

namespace trackfuse {

// Not readable in this build yet; claims its extensions and refuses to open.
class DecOGG final : public cUnavailableDecoder {
public:
  DecOGG() : cUnavailableDecoder({"ogg"}) {}
};

} // namespace trackfuse
