#pragma once
// The decoding half of the stream's range coder. It reads only inside the
// bytes it is given; reading past them, or a symbol no encoder can make,
// marks the stream damaged (Failed) and the symbols from then on are
// meaningless but harmless.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/mac/codec/RangeCoderWindow.h"

namespace trackfuse::ape {

class RangeDecoder {
public:
  // bytes start at the byte the encoder puts first, which carries nothing.
  // Up to zeroTailBytes past their end read as zeros (versions before 3950
  // may end a stream that much short).
  explicit RangeDecoder(std::span<const uint8_t> bytes, size_t zeroTailBytes = 0);

  // The position of the next symbol within a total; Consume then takes the
  // symbol's interval out.
  uint32_t PeekWithTotal(uint32_t total) {
    Normalize();
    step_ = range_ / total;
    return low_ / step_;
  }
  // The total is 1 << totalBits.
  uint32_t PeekWithShift(int totalBits) {
    Normalize();
    step_ = range_ >> totalBits;
    return low_ / step_;
  }
  void Consume(uint32_t start, uint32_t width) {
    low_ -= step_ * start;
    range_ = step_ * width;
  }
  uint32_t DecodeBits(int bits) {
    const uint32_t value = PeekWithShift(bits);
    Consume(value, 1);
    return value;
  }

  // Renormalises after the last symbol, as decoders that read frames one
  // after another do: BytesRead is then where the next frame starts.
  void FinishFrame() { Normalize(); }

  void MarkDamaged() { failed_ = true; }
  bool Failed() const { return failed_; }
  // Bytes read so far, the skipped first one included.
  size_t BytesRead() const { return next_; }

private:
  uint8_t NextByte() {
    if (next_ < bytes_.size()) return bytes_[next_++];
    if (next_ < bytes_.size() + zeroTailBytes_)
      ++next_;
    else
      failed_ = true;
    return 0;
  }
  void Normalize() {
    while (range_ <= kRangeBottom) {
      buffer_ = (buffer_ << 8) | NextByte();
      low_ = (low_ << 8) | ((buffer_ >> 1) & 0xFF);
      range_ <<= 8;
    }
  }

  std::span<const uint8_t> bytes_;
  size_t zeroTailBytes_;
  size_t next_ = 0;
  uint32_t buffer_ = 0; // the bytes read, the window lagging one bit behind
  uint32_t low_ = 0;    // code value minus the interval's start
  uint32_t range_ = 0;
  uint32_t step_ = 1;
  bool failed_ = false;
};

} // namespace trackfuse::ape
