#pragma once
// One conversion call of an ACM stream over a source block: the header
// prepared, the block converted, the header released.

#include <cstdint>
#include <optional>

#include "platform/acm/acm.h"

namespace trackfuse {

struct AcmPass {
  uint32_t cbUsed = 0; // of the source, at most its length
  uint32_t cbMade = 0; // of the output, at most its room
};

// None when the stream took neither the header nor the block: the block is
// lost, and the caller goes on with fresh data.
std::optional<AcmPass> ConvertPass(HACMSTREAM has, uint8_t* pbSource, uint32_t cbSource,
                                   uint8_t* pbOutput, uint32_t cbOutput, uint32_t fdwConvert);

} // namespace trackfuse
