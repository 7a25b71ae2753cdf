#pragma once
// Signed values travel as unsigned codes: 1, -1, 2, -2 ... become 1, 2, 3, 4 ...
// and 0 stays 0.

#include <cstdint>

namespace trackfuse::ape {

constexpr uint32_t FoldSigned(int32_t value) {
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : value;
  return value > 0 ? 2 * magnitude - 1 : 2 * magnitude;
}

constexpr int32_t UnfoldSigned(uint32_t code) {
  return static_cast<int32_t>((code & 1) ? (code >> 1) + 1 : 0u - (code >> 1));
}

} // namespace trackfuse::ape
