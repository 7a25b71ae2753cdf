#pragma once
// The range coder keeps a 31-bit window of the code value; bytes leave and
// enter it at the top while the range is at most kRangeBottom.

#include <cstdint>

namespace trackfuse::ape {

inline constexpr uint32_t kRangeTop = 1u << 31;
inline constexpr uint32_t kRangeBottom = kRangeTop >> 8;
// Where the window's top byte starts.
inline constexpr int kRangeByteShift = 23;
// The decoder starts with only this many bits of the first byte in its window.
inline constexpr int kRangeStartBits = 7;

} // namespace trackfuse::ape
