#pragma once
// Lets a decoder whose library hands out whole units only (sample frames,
// sample pairs) serve reads of any byte count: a unit decoded for a buffer
// too small for it is held here, and its rest goes out first next time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trackfuse {

class SplitFrameCarry {
public:
  bool Empty() const { return next_ == held_; }
  void Clear() { next_ = held_ = 0; }
  // Copies up to cbSpace held bytes to pBuffer; returns how many.
  size_t TakeInto(uint8_t* pBuffer, size_t cbSpace);
  // Room for one unit of cbUnit bytes to decode into; Hold(cbDecoded) then
  // keeps what was decoded. Anything still held is dropped.
  uint8_t* Unit(size_t cbUnit);
  void Hold(size_t cbDecoded);

private:
  std::vector<uint8_t> unit_;
  size_t next_ = 0;
  size_t held_ = 0;
};

} // namespace trackfuse
