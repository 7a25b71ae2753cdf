#pragma once
// The value decoder of versions 3900 to 3989: the overflow counts whole
// 2^(k-1) steps, an escape gives the width of the value itself.

#include <cstdint>

#include "platform/mac/codec/RangeDecoder.h"
#include "platform/mac/codec/RiceState.h"

namespace trackfuse::ape {

class LegacyResidualDecoder {
public:
  // A damaged stream marks decoder Failed.
  static int32_t Decode(RangeDecoder& decoder, RiceState& state);
  // Versions 3900 to 3909 take a value of up to 23 bits in one piece.
  static int32_t DecodeBefore3910(RangeDecoder& decoder, RiceState& state);

  // The widest value those versions take in one piece.
  static constexpr uint32_t kWidestSinglePiece = 23;
};

} // namespace trackfuse::ape
