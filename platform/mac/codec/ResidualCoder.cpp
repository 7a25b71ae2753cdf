/*
 * Codes each value as the quotient and remainder of its folded code by the channel's pivot: at
 * pivot 1000, code 2345 is overflow 2 and remainder 345. Decode reads the parts in the order
 * Encode writes them. Both take the pivot before state.Update sees the code, so the two sides'
 * states stay in step.
 */
#include "platform/mac/codec/ResidualCoder.h"

#include "platform/mac/codec/OverflowModel.h"
#include "platform/mac/codec/ValueFolding.h"

namespace trackfuse::ape {

namespace {

constexpr uint32_t kWidestUniformTotal = 0xFFFF;

// A pivot too wide for one uniform symbol is coded as its top 16 bits and
// the bits below them.
int LowBitsOf(uint32_t pivot) {
  int bits = 0;
  while ((pivot >> bits) > kWidestUniformTotal)
    ++bits;
  return bits;
}

} // namespace

void ResidualCoder::Encode(RangeEncoder& encoder, RiceState& state, int32_t value) {
  const OverflowModel& model = OverflowModel::Current();
  const uint32_t code = FoldSigned(value);
  const uint32_t pivot = state.Pivot();
  const uint32_t overflow = code / pivot;
  const uint32_t remainder = code % pivot;

  const uint32_t symbol = overflow < OverflowModel::kEscape ? overflow : OverflowModel::kEscape;
  encoder.EncodeWithShift(model.Start(symbol), model.Width(symbol), OverflowModel::kTotalBits);
  // Overflows of 63 and up come here: 70 goes out as symbol 63, then 0 and 70 as two 16-bit
  // halves.
  if (symbol == OverflowModel::kEscape) {
    encoder.EncodeBits(overflow >> 16, 16);
    encoder.EncodeBits(overflow & 0xFFFF, 16);
  }

  if (pivot <= kWidestUniformTotal) {
    encoder.EncodeWithTotal(remainder, 1, pivot);
  } else {
    const int lowBits = LowBitsOf(pivot);
    // The extra count covers a remainder in the last, partial step: pivot 100001 has 1 low bit,
    // and remainder 100000 has the high part 50000, which needs a total of 50001.
    encoder.EncodeWithTotal(remainder >> lowBits, 1, (pivot >> lowBits) + 1);
    encoder.EncodeWithTotal(remainder & ((1u << lowBits) - 1), 1, 1u << lowBits);
  }
  state.Update(code);
}

int32_t ResidualCoder::Decode(RangeDecoder& decoder, RiceState& state) {
  const uint32_t pivot = state.Pivot();

  const uint32_t symbol = OverflowModel::Current().Decode(decoder);
  // Returns before the Update, so state keeps its old pivot; the decoder is already marked Failed.
  if (symbol == OverflowModel::kInvalid) return 0;
  uint32_t overflow = symbol;
  if (symbol == OverflowModel::kEscape) {
    overflow = decoder.DecodeBits(16) << 16;
    overflow |= decoder.DecodeBits(16);
  }

  uint32_t remainder;
  if (pivot <= kWidestUniformTotal) {
    remainder = decoder.PeekWithTotal(pivot);
    decoder.Consume(remainder, 1);
  } else {
    const int lowBits = LowBitsOf(pivot);
    const uint32_t high = decoder.PeekWithTotal((pivot >> lowBits) + 1);
    decoder.Consume(high, 1);
    const uint32_t low = decoder.PeekWithTotal(1u << lowBits);
    decoder.Consume(low, 1);
    remainder = (high << lowBits) + low;
  }

  const uint32_t code = remainder + overflow * pivot;
  state.Update(code);
  return UnfoldSigned(code);
}

} // namespace trackfuse::ape
