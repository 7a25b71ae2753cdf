/*
 * Writes signed residuals in the three codings used before version 3990. Each writer folds a value
 * to an unsigned code, splits it at a width that adapts to the earlier values, sends the upper
 * part as a unary run or a modelled symbol and the low bits raw, then updates the adaptive state.
 * The values must therefore come in stream order.
 */
#include "tests/mac/support/LegacyValueWriters.h"

#include <bit>
#include <vector>

#include "platform/mac/codec/BitPackedResidualDecoder.h"
#include "platform/mac/codec/LegacyResidualDecoder.h"
#include "platform/mac/codec/OverflowModel.h"
#include "platform/mac/codec/ValueFolding.h"
#include "platform/mac/codec/WindowedRiceDecoder.h"

namespace trackfuse::ape::test {

namespace {

constexpr int kFirstSplitValueVersion = 3910;
constexpr uint32_t kPart = 16;

uint32_t LowBits(uint32_t code, uint32_t bits) {
  // Shifting a 32-bit value by 32 is undefined, so the full width is returned as it is.
  return bits >= 32 ? code : code & ((1u << bits) - 1);
}

// The low bits of a range-coded value, in the pieces the version reads.
bool EncodeRawBits(RangeEncoder& encoder, uint32_t bits, uint32_t value, int version) {
  if (bits <= kPart) {
    encoder.EncodeBits(value, static_cast<int>(bits));
  } else if (version < kFirstSplitValueVersion) {
    if (bits > LegacyResidualDecoder::kWidestSinglePiece) return false;
    encoder.EncodeBits(value, static_cast<int>(bits));
  } else {
    // The low half goes first: 20 bits of 0xABCDE are sent as 0xBCDE, then 0xA in 4 bits.
    encoder.EncodeBits(value & 0xFFFF, kPart);
    encoder.EncodeBits(value >> kPart, static_cast<int>(bits - kPart));
  }
  return true;
}

} // namespace

bool WriteWindowedRice(BitWriter& writer, const int32_t* values, size_t count) {
  std::vector<uint32_t> codes(count);
  WindowedRiceDecoder::KTracker tracker;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t k = tracker.K();
    codes[i] = FoldSigned(values[i]);
    // With k 3, code 29 becomes a run of 3 and the low bits 5.
    writer.WriteUnary(codes[i] >> k);
    writer.Write(LowBits(codes[i], k), static_cast<int>(k));
    // Take comes after the write, because a decoder has to choose k before it knows this value.
    if (!tracker.Take(codes.data(), i)) return false;
  }
  return true;
}

bool WriteBitPackedValue(BitWriter& writer, RiceState& state, int32_t value, int version) {
  const uint32_t code = FoldSigned(value);
  uint32_t run = 0;
  if (version > BitPackedResidualDecoder::kLastFixedKVersion) {
    // A value too wide for k widens it, 16 steps of overflow for 4 bits.
    while ((code >> state.K()) >= BitPackedResidualDecoder::kWideningRun) {
      state.Widen(BitPackedResidualDecoder::kWideningBits);
      run += BitPackedResidualDecoder::kWideningRun;
    }
  }
  const uint32_t k = state.K();
  // Tested before anything is written, though the state may already have been widened.
  if (k > RiceState::kMaxBitPackedK) return false;
  // With k 2, code 100 gives 25, which is too wide: k becomes 6 and run 16, so the unary part is
  // 17 and the low bits are 36.
  writer.WriteUnary(run + (code >> k));
  writer.Write(LowBits(code, k), static_cast<int>(k));
  state.UpdateWhole(code);
  return true;
}

bool EncodeLegacyRangeValue(RangeEncoder& encoder, RiceState& state, int32_t value, int version) {
  const OverflowModel& model = OverflowModel::Before3980();
  const uint32_t code = FoldSigned(value);
  // One less than k, held at 0 so that the unsigned subtraction cannot wrap.
  const uint32_t bits = state.K() < 1 ? 0 : state.K() - 1;
  const uint32_t overflow = bits >= 32 ? 0 : code >> bits;
  if (overflow < OverflowModel::kEscape) {
    encoder.EncodeWithShift(model.Start(overflow), model.Width(overflow),
                            OverflowModel::kTotalBits);
    if (!EncodeRawBits(encoder, bits, LowBits(code, bits), version)) return false;
  } else {
    // Too large for a symbol of its own: the escape is followed by the code's width and the whole
    // code, so 1000 goes as width 10 and ten raw bits.
    const uint32_t width = static_cast<uint32_t>(std::bit_width(code));
    encoder.EncodeWithShift(model.Start(OverflowModel::kEscape),
                            model.Width(OverflowModel::kEscape), OverflowModel::kTotalBits);
    encoder.EncodeBits(width, 5);
    if (!EncodeRawBits(encoder, width, code, version)) return false;
  }
  state.Update(code);
  return true;
}

} // namespace trackfuse::ape::test
