#pragma once
// The value decoder of versions 3860 to 3899, before the range coder: a
// Rice code (unary overflow, then k bits) whose k follows the channel's
// RiceState, value by value.

#include <cstdint>

#include "platform/mac/codec/BitReader.h"
#include "platform/mac/codec/RiceState.h"

namespace trackfuse::ape {

class BitPackedResidualDecoder {
public:
  explicit BitPackedResidualDecoder(int version) : widensK_(version > kLastFixedKVersion) {}

  // A damaged stream marks reader Failed.
  int32_t Decode(BitReader& reader, RiceState& state) const;

  // Up to this version a long overflow does not widen k.
  static constexpr int kLastFixedKVersion = 3880;
  // Overflows of this many k-steps widen k by kWideningBits instead.
  static constexpr uint32_t kWideningRun = 16;
  static constexpr uint32_t kWideningBits = 4;

private:
  bool widensK_;
};

} // namespace trackfuse::ape
