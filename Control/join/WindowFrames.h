#pragma once
// Frame counts of a window given in ms, at the output's rate. Whole seconds
// are taken apart from the rest, so that a window of whole seconds gives
// exactly seconds * rate and the products stay within 64 bits.

#include <cstdint>

namespace trackfuse {

// The frames that lie before ms: floor(ms * rate / 1000). ms >= 0.
inline int64_t FramesBefore(int64_t ms, uint32_t rate) {
  return ms / 1000 * rate + ms % 1000 * rate / 1000;
}

// The frames ms last: round(ms * rate / 1000), half to even. ms >= 0.
inline int64_t FramesIn(int64_t ms, uint32_t rate) {
  const int64_t frames = FramesBefore(ms, rate);
  const int64_t rest = ms % 1000 * rate % 1000;
  return rest > 500 || (rest == 500 && frames % 2 != 0) ? frames + 1 : frames;
}

} // namespace trackfuse
