/*
 * Decodes one residual from an overflow symbol and a run of low bits whose width comes from the
 * Rice state or, after an escape, from the stream. The two entry points differ only in how they
 * read widths above 16.
 */
#include "platform/mac/codec/LegacyResidualDecoder.h"

#include "platform/mac/codec/OverflowModel.h"
#include "platform/mac/codec/ValueFolding.h"

namespace trackfuse::ape {

namespace {

// The widest part a value is read in from 3910 on.
constexpr uint32_t kWidestPart = 16;

template <bool kSplitsWide> int32_t DecodeValue(RangeDecoder& decoder, RiceState& state) {
  const uint32_t symbol = OverflowModel::Before3980().Decode(decoder);
  if (symbol == OverflowModel::kInvalid) return 0;

  uint32_t overflow = symbol;
  uint32_t bits;
  if (symbol == OverflowModel::kEscape) {
    // The escape's five bits give the width outright, 0 to 31, and the value has no overflow part.
    bits = decoder.DecodeBits(5);
    overflow = 0;
  } else {
    bits = state.K() < 1 ? 0 : state.K() - 1;
  }

  uint32_t code;
  if (bits <= kWidestPart) {
    code = decoder.DecodeBits(static_cast<int>(bits));
  } else if (!kSplitsWide) {
    if (bits > LegacyResidualDecoder::kWidestSinglePiece) {
      decoder.MarkDamaged();
      return 0;
    }
    code = decoder.DecodeBits(static_cast<int>(bits));
  } else {
    // At most 31 bits (the escape's five) in two parts.
    code = decoder.DecodeBits(kWidestPart);
    // The low 16 bits come first, the rest above them.
    code |= decoder.DecodeBits(static_cast<int>(bits - kWidestPart)) << kWidestPart;
  }
  // With K at 5 the width is 4, so overflow 3 and low bits 9 give 9 + 48 = 57.
  code += overflow << bits;

  // The state adapts to the folded code, before the sign is restored.
  state.Update(code);
  return UnfoldSigned(code);
}

} // namespace

int32_t LegacyResidualDecoder::Decode(RangeDecoder& decoder, RiceState& state) {
  return DecodeValue<true>(decoder, state);
}

int32_t LegacyResidualDecoder::DecodeBefore3910(RangeDecoder& decoder, RiceState& state) {
  return DecodeValue<false>(decoder, state);
}

} // namespace trackfuse::ape
