#pragma once

#include "Control/decoders/cUnavailableDecoder.h"

namespace trackfuse {

// Not readable in this build yet; claims its extensions and refuses to open.
class DecAPE final : public cUnavailableDecoder {
public:
  DecAPE() : cUnavailableDecoder({"ape"}) {}
};

} // namespace trackfuse
