#include "platform/mac/codec/LegacyResidualDecoder.h"

#include "platform/mac/codec/OverflowModel.h"
#include "platform/mac/codec/ValueFolding.h"

namespace trackfuse::ape {

int32_t LegacyResidualDecoder::Decode(RangeDecoder& decoder, RiceState& state) {
  const OverflowModel& model = OverflowModel::Before3980();
  const uint32_t symbol = model.SymbolAt(decoder.PeekWithShift(OverflowModel::kTotalBits));
  if (symbol == OverflowModel::kInvalid) {
    decoder.MarkDamaged();
    return 0;
  }
  decoder.Consume(model.Start(symbol), model.Width(symbol));

  uint32_t overflow = symbol;
  uint32_t bits;
  if (symbol == OverflowModel::kEscape) {
    bits = decoder.DecodeBits(5);
    overflow = 0;
  } else {
    bits = state.K() < 1 ? 0 : state.K() - 1;
  }

  // At most 31 bits (the escape's five); wider than 16 in two parts.
  uint32_t code;
  if (bits <= 16) {
    code = decoder.DecodeBits(static_cast<int>(bits));
  } else {
    code = decoder.DecodeBits(16);
    code |= decoder.DecodeBits(static_cast<int>(bits) - 16) << 16;
  }
  code += overflow << bits;

  state.Update(code);
  return UnfoldSigned(code);
}

} // namespace trackfuse::ape
