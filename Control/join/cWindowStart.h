#pragma once
// The part of an entry's start below a whole second. Decoders seek to whole
// seconds; the frames from there to the start are dropped from the converted
// output, counted in output frames so that a rate conversion does not move
// the start.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Control/join/WindowFrames.h"
#include "platform/acm/mmreg.h"

namespace trackfuse {

class cWindowStart {
public:
  cWindowStart(int64_t msFrom, const WAVEFORMATEX& output)
      : cbToDrop_(FramesBefore(msFrom % 1000, output.nSamplesPerSec) * output.nBlockAlign) {}

  // The second SeekTo takes for msFrom.
  static int32_t SeekSecond(int64_t msFrom) { return static_cast<int32_t>(msFrom / 1000); }

  // Drops what is still to be dropped from the front of the cbBlock bytes
  // at pBlock and moves the rest there; returns how many are left.
  int32_t Drop(void* pBlock, int32_t cbBlock) {
    const int64_t cbDropped = std::clamp<int64_t>(cbToDrop_, 0, cbBlock);
    if (cbDropped == 0) return cbBlock;
    cbToDrop_ -= cbDropped;
    const auto cbLeft = static_cast<int32_t>(cbBlock - cbDropped);
    auto* bytes = static_cast<uint8_t*>(pBlock);
    std::memmove(bytes, bytes + cbDropped, static_cast<size_t>(cbLeft));
    return cbLeft;
  }

private:
  int64_t cbToDrop_;
};

} // namespace trackfuse
