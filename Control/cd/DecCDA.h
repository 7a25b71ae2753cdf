#pragma once

#include "Control/decoders/cUnavailableDecoder.h"

namespace trackfuse {

// Not readable in this build yet; claims its extensions and refuses to open.
class DecCDA final : public cUnavailableDecoder {
public:
  DecCDA() : cUnavailableDecoder({"cda"}) {}
};

} // namespace trackfuse
