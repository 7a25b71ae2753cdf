#pragma once
// The encoding half of the stream's range coder. Symbols are intervals
// [start, start + width) out of a total; the bytes it appends are in stream
// order and start with one byte the decoder skips.

#include <cstdint>
#include <vector>

#include "platform/mac/codec/RangeCoderWindow.h"

namespace trackfuse::ape {

class RangeEncoder {
public:
  explicit RangeEncoder(std::vector<uint8_t>& out) : out_(out) {}
  RangeEncoder(const RangeEncoder&) = delete;
  RangeEncoder& operator=(const RangeEncoder&) = delete;

  void EncodeWithTotal(uint32_t start, uint32_t width, uint32_t total) {
    Normalize();
    const uint32_t step = range_ / total;
    low_ += step * start;
    range_ = step * width;
  }
  // The total is 1 << totalBits.
  void EncodeWithShift(uint32_t start, uint32_t width, int totalBits) {
    Normalize();
    const uint32_t step = range_ >> totalBits;
    low_ += step * start;
    range_ = step * width;
  }
  // bits <= 16 raw bits.
  void EncodeBits(uint32_t value, int bits) { EncodeWithShift(value, 1, bits); }

  // Writes out the whole window, so what a decoder makes of this frame's
  // symbols never depends on the bytes that follow it, and ends where a
  // decoder's FinishFrame does.
  void Finish();
  // As Finish, for a coder whose stream the next one's overlaps: the last
  // byte, of which this coder's decoder reads only the top seven bits, is
  // nextCoderByte (versions 3900 to 3929 start a stereo frame's second
  // coder on the first coder's last byte).
  void FinishBefore(uint8_t nextCoderByte);

private:
  void Normalize() {
    while (range_ <= kRangeBottom)
      ShiftOutTopByte();
  }
  void ShiftOutTopByte();
  // Writes the held byte and the 0xFF run after it, raised by a carry.
  void Release(bool carry);
  // Writes out the window raised by raise (inside the final interval),
  // its last bit lastBit.
  void Flush(uint32_t raise, uint8_t lastBit);

  std::vector<uint8_t>& out_;
  uint32_t low_ = 0; // the window, and a carry in bit 31
  uint32_t range_ = kRangeTop;
  // The last byte shifted out and the 0xFF bytes after it are held back
  // until no carry can reach them any more.
  uint8_t held_ = 0;
  uint32_t heldFFs_ = 0;
};

} // namespace trackfuse::ape
