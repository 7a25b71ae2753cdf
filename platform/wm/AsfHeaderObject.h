#pragma once
// The Header Object at the start of an ASF file, read whole, and the
// children it holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/common/OutputFile.h"

namespace trackfuse::wm {

struct AsfChild {
  size_t at = 0; // from the start of the Header Object
  size_t size = 0;
};

// The Header Object of a file of cbFile bytes; nullopt when the file does not
// start with one that fits in it.
std::optional<std::vector<uint8_t>> ReadAsfHeaderObject(OutputFile& file, uint64_t cbFile);

// Its children in order; nullopt when one does not fit in the header.
std::optional<std::vector<AsfChild>> AsfHeaderChildren(const std::vector<uint8_t>& header);

} // namespace trackfuse::wm
