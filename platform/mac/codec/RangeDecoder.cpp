#include "platform/mac/codec/RangeDecoder.h"

namespace trackfuse::ape {

RangeDecoder::RangeDecoder(std::span<const uint8_t> bytes, size_t zeroTailBytes)
    : bytes_(bytes), zeroTailBytes_(zeroTailBytes) {
  NextByte(); // the encoder's first byte holds nothing
  buffer_ = NextByte();
  low_ = buffer_ >> (8 - kRangeStartBits);
  range_ = 1u << kRangeStartBits;
}

} // namespace trackfuse::ape
