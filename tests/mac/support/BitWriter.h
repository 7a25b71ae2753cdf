#pragma once
// Writes bits most significant first, the way the bit-packed frames of the
// versions before 3900 hold them (BitReader reads them back).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trackfuse::ape::test {

class BitWriter {
public:
  // bits <= 32.
  void Write(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i)
      WriteBit((value >> i) & 1);
  }
  // count zeros, then a one.
  void WriteUnary(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      WriteBit(0);
    WriteBit(1);
  }
  // Zeros up to the next whole byte.
  void PadToByte() {
    while (bits_ % 8)
      WriteBit(0);
  }

  size_t Bits() const { return bits_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
  void WriteBit(uint32_t bit) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
    ++bits_;
  }

  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

} // namespace trackfuse::ape::test
