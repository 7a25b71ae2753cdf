#pragma once
// Before 3950 a stereo stream codes the mid first and the difference after
// it, the other way round from the sample side's order.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace trackfuse::ape {

inline void SwapChannels(int32_t* first, int32_t* second, size_t count) {
  std::swap_ranges(first, first + count, second);
}

} // namespace trackfuse::ape
