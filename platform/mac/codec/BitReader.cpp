/*
 * Walks a byte span by a single bit position and turns running off its end into a lasting failure
 * flag instead of an out-of-range access.
 */
#include "platform/mac/codec/BitReader.h"

namespace trackfuse::ape {

BitReader::BitReader(std::span<const uint8_t> bytes, unsigned firstBit)
    : bytes_(bytes), position_(firstBit) {}

int BitReader::NextBit() {
  const size_t byte = position_ / 8;
  if (byte >= bytes_.size()) {
    failed_ = true;
    return 0;
  }
  // Position 10 is byte 1, bit 2 from the top, hence a shift by 5.
  const int bit = (bytes_[byte] >> (7 - position_ % 8)) & 1;
  ++position_;
  return bit;
}

uint32_t BitReader::Read(int bits) {
  uint32_t value = 0;
  // Whole bytes at once where the position allows.
  while (bits >= 8 && position_ % 8 == 0 && position_ / 8 < bytes_.size()) {
    value = (value << 8) | bytes_[position_ / 8];
    position_ += 8;
    bits -= 8;
  }
  while (bits-- > 0)
    value = (value << 1) | static_cast<uint32_t>(NextBit());
  return value;
}

// The bits 0001 return 3 and leave the position after the one.
uint32_t BitReader::ReadUnary(uint32_t limit) {
  uint32_t zeros = 0;
  while (!failed_ && NextBit() == 0) {
    if (++zeros > limit) {
      failed_ = true;
      break;
    }
  }
  return zeros;
}

} // namespace trackfuse::ape
