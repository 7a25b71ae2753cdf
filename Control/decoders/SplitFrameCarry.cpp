/*
 * Held bytes are the range from next_ to held_ in unit_: Unit then Hold set it, TakeInto drains
 * it.
 */
#include "Control/decoders/SplitFrameCarry.h"

#include <algorithm>
#include <cstring>

namespace trackfuse {

size_t SplitFrameCarry::TakeInto(uint8_t* pBuffer, size_t cbSpace) {
  const size_t cb = std::min(cbSpace, held_ - next_);
  if (cb > 0) std::memcpy(pBuffer, unit_.data() + next_, cb);
  next_ += cb;
  return cb;
}

uint8_t* SplitFrameCarry::Unit(size_t cbUnit) {
  unit_.resize(cbUnit);
  Clear();
  return unit_.data();
}

void SplitFrameCarry::Hold(size_t cbDecoded) {
  next_ = 0;
  // Clamped so that TakeInto cannot read past unit_.
  held_ = std::min(cbDecoded, unit_.size());
}

} // namespace trackfuse
