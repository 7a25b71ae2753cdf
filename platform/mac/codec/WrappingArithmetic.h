#pragma once
// The stream's arithmetic is 32-bit two's complement: sums and products wrap
// exactly as the reference encoders' int arithmetic does, so a damaged or
// extreme stream decodes the same everywhere instead of being undefined.

#include <cstdint>

namespace trackfuse::ape {

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// -1, 0 or 1.
constexpr int32_t SignOf(int32_t v) { return (v > 0) - (v < 0); }

} // namespace trackfuse::ape
