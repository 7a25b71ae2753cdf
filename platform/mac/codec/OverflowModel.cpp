/*
 * Holds two tables of cumulative starts and maps a decoded position back to its symbol. Decode
 * peeks at the position, looks it up and consumes the symbol's interval, or marks the decoder
 * damaged and consumes nothing.
 */
#include "platform/mac/codec/OverflowModel.h"

#include "platform/mac/codec/RangeDecoder.h"

namespace trackfuse::ape {

const OverflowModel& OverflowModel::Current() {
  static constexpr OverflowModel model({0,     19578, 36160, 48417, 56323, 60899, 63265, 64435,
                                        64971, 65232, 65351, 65416, 65447, 65466, 65476, 65482,
                                        65485, 65488, 65490, 65491, 65492, 65493});
  return model;
}

const OverflowModel& OverflowModel::Before3980() {
  static constexpr OverflowModel model({0,     14824, 28224, 39348, 47855, 53994, 58171, 60926,
                                        62682, 63786, 64463, 64878, 65126, 65276, 65365, 65419,
                                        65450, 65469, 65480, 65487, 65491, 65493});
  return model;
}

uint32_t OverflowModel::SymbolAt(uint32_t position) const {
  if (position >= starts_[kTabled]) {
    // Position 65493 gives symbol 21 and 65535 gives 63; 65536 and above give kInvalid.
    const uint32_t symbol = position - kSingleCountBase;
    return symbol < kSymbols ? symbol : kInvalid;
  }
  uint32_t symbol = 0;
  // Ends by symbol 20, since position is below the last start. In the current model 20000 lies
  // between 19578 and 36160, so it is symbol 1.
  while (starts_[symbol + 1] <= position)
    ++symbol;
  return symbol;
}

uint32_t OverflowModel::Decode(RangeDecoder& decoder) const {
  const uint32_t symbol = SymbolAt(decoder.PeekWithShift(kTotalBits));
  if (symbol == kInvalid) {
    decoder.MarkDamaged();
    return kInvalid;
  }
  decoder.Consume(Start(symbol), Width(symbol));
  return symbol;
}

} // namespace trackfuse::ape
