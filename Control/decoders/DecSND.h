#pragma once

#include "Control/decoders/cUnavailableDecoder.h"

namespace trackfuse {

// Not readable in this build yet; claims its extensions and refuses to open.
class DecSND final : public cUnavailableDecoder {
public:
  DecSND() : cUnavailableDecoder({"au", "snd", "aiff", "aifc", "aif", "voc", "vox", "flac"}) {}
};

} // namespace trackfuse
