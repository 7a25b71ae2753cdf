#pragma once
// Reads the bit-packed frames of versions before 3900: bits most significant
// first, from stream-order bytes. It reads only inside the bytes it is
// given; running past them marks the stream damaged (Failed), and the bits
// from then on read as zeros.

#include <cstddef>
#include <cstdint>
#include <span>

namespace trackfuse::ape {

class BitReader {
public:
  // The first bit is bit firstBit (0 the most significant) of bytes[0].
  BitReader(std::span<const uint8_t> bytes, unsigned firstBit);

  // bits <= 32.
  uint32_t Read(int bits);
  // The zero bits before the next one bit, which it takes too; at most
  // limit zeros are taken (the stream is damaged past them).
  uint32_t ReadUnary(uint32_t limit);

  void MarkDamaged() { failed_ = true; }
  bool Failed() const { return failed_; }
  // Bytes the bits read so far touch, from bytes[0] on.
  size_t BytesTouched() const { return (position_ + 7) / 8; }

private:
  int NextBit();

  std::span<const uint8_t> bytes_;
  size_t position_; // in bits from the start of bytes_
  bool failed_ = false;
};

} // namespace trackfuse::ape
