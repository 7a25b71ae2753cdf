/*
 * Rebuilds one signed value per call and feeds its unsigned code back into the caller's RiceState,
 * so a channel's values must be decoded in stream order.
 */
#include "platform/mac/codec/BitPackedResidualDecoder.h"

#include "platform/mac/codec/ValueFolding.h"

namespace trackfuse::ape {

namespace {
// No value of a sound stream has an overflow near this long.
constexpr uint32_t kLongestOverflow = 1u << 20;
} // namespace

int32_t BitPackedResidualDecoder::Decode(BitReader& reader, RiceState& state) const {
  uint32_t overflow = reader.ReadUnary(kLongestOverflow);
  if (widensK_ && overflow >= kWideningRun) {
    // An overflow of 35 makes two steps with 3 left over: k widens by 8 bits, and 3 becomes the
    // part above the k low bits.
    const uint32_t steps = overflow / kWideningRun;
    if (steps > RiceState::kMaxBitPackedK) {
      reader.MarkDamaged();
      return 0;
    }
    state.Widen(steps * kWideningBits);
    overflow %= kWideningRun;
  }
  const uint32_t k = state.K();
  if (k > RiceState::kMaxBitPackedK) reader.MarkDamaged();
  if (reader.Failed()) return 0;
  const uint32_t code = (overflow << k) + reader.Read(static_cast<int>(k));
  state.UpdateWhole(code);
  return UnfoldSigned(code);
}

} // namespace trackfuse::ape
