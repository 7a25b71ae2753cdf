#pragma once
// What is left of an entry's length window when windows are exact: msLen
// ms of frames in the output format (rounded to whole frames), counted in bytes as they go to the
// encoder, so that neither the decoder's read-ahead nor a rate conversion
// moves the cut.

#include <algorithm>
#include <cstdint>

#include "Control/join/WindowFrames.h"
#include "platform/acm/mmreg.h"

namespace trackfuse {

class cExactWindow {
public:
  cExactWindow(int64_t msLen, const WAVEFORMATEX& output)
      : cbWindow_(FramesIn(msLen, output.nSamplesPerSec) * output.nBlockAlign) {}

  // How many of cbOffered bytes still belong to the window; counts them.
  int32_t Take(int32_t cbOffered) {
    const int64_t cbTaken = std::clamp<int64_t>(cbOffered, 0, cbWindow_ - cbDelivered_);
    cbDelivered_ += cbTaken;
    return static_cast<int32_t>(cbTaken);
  }
  bool Complete() const { return cbDelivered_ >= cbWindow_; }
  double Percent() const {
    return cbWindow_ > 0 ? static_cast<double>(cbDelivered_) / cbWindow_ * 100.0 : 100.0;
  }

private:
  int64_t cbWindow_;
  int64_t cbDelivered_ = 0;
};

} // namespace trackfuse
