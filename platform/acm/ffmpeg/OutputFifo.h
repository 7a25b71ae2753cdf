#pragma once
// Output a codec made but the caller's buffer had no room for: it goes out
// first in the next call, in order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/acm/AcmCodec.h"

namespace trackfuse {

class OutputFifo {
public:
  // Writes what fits after io.cbDstUsed and keeps the rest; bytes held from
  // before go out first.
  void Deliver(const uint8_t* pb, size_t cb, AcmConvertIo& io);
  // Moves held bytes into the caller's buffer as far as there is room.
  void Drain(AcmConvertIo& io);
  size_t Size() const { return held_.size() - start_; }
  bool Empty() const { return Size() == 0; }
  void Clear() {
    held_.clear();
    start_ = 0;
  }

private:
  std::vector<uint8_t> held_; // [start_, size) not yet delivered
  size_t start_ = 0;
};

} // namespace trackfuse
