#pragma once
// An APE file stores its frame data as 32-bit words, little-endian, counted
// from the first frame; the coder reads and writes those words most
// significant byte first. These turn file bytes into stream order and back:
// the same swap of the four bytes of every word.

#include <cstddef>
#include <cstdint>
#include <span>

namespace trackfuse::ape {

inline constexpr size_t kStreamWordBytes = 4;

// Swaps the bytes of every whole word of bytes in place; bytes.size() is a
// multiple of kStreamWordBytes.
void SwapStreamWords(std::span<uint8_t> bytes);

} // namespace trackfuse::ape
