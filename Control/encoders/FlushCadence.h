#pragma once
// When an encoder hands what it has made to the disk: once per second of
// input audio, so that a join killed at any moment leaves its file readable
// up to its last second. Between those points the file's write buffer
// gathers the output as usual.

#include <cstdint>

namespace trackfuse {

class FlushCadence {
public:
  // nFramesPerFlush: the input's sample rate, frames per channel.
  explicit FlushCadence(int64_t nFramesPerFlush = 0) : nFramesPerFlush_(nFramesPerFlush) {}

  // Counts nFrames more input frames; true when a flush is due.
  bool Count(int64_t nFrames) {
    nSinceFlush_ += nFrames;
    if (nFramesPerFlush_ <= 0 || nSinceFlush_ < nFramesPerFlush_) return false;
    nSinceFlush_ %= nFramesPerFlush_;
    return true;
  }

private:
  int64_t nFramesPerFlush_;
  int64_t nSinceFlush_ = 0;
};

} // namespace trackfuse
