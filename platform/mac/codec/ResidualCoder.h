#pragma once
// The value coder of version 3990, both directions: a value is split by the
// channel's pivot into an overflow (modelled, with an escape for large ones)
// and a remainder below the pivot (uniform).

#include <cstdint>

#include "platform/mac/codec/RangeDecoder.h"
#include "platform/mac/codec/RangeEncoder.h"
#include "platform/mac/codec/RiceState.h"

namespace trackfuse::ape {

class ResidualCoder {
public:
  static void Encode(RangeEncoder& encoder, RiceState& state, int32_t value);
  // A damaged stream marks decoder Failed.
  static int32_t Decode(RangeDecoder& decoder, RiceState& state);
};

} // namespace trackfuse::ape
