#pragma once
// Cuts the blocks an encoder is handed into whole sample frames: the bytes of
// a frame a block leaves incomplete are held and put before the next block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace trackfuse {

class WholeFrames {
public:
  // The widest frame held: two channels of 16 bits.
  static constexpr size_t kMostFrameBytes = 4;

  struct Frames {
    const uint8_t* pBytes = nullptr;
    int nFrames = 0;
  };

  // A new run with frames of cbFrame bytes (at most kMostFrameBytes).
  void Start(size_t cbFrame) {
    cbFrame_ = cbFrame;
    cbHeld_ = 0;
    joined_ = {};
  }

  // The whole frames of the held bytes and this block; valid until the next call.
  Frames Take(const uint8_t* pBlock, size_t cbBlock) {
    if (cbHeld_ > 0) {
      joined_.assign(held_.begin(), held_.begin() + cbHeld_);
      joined_.insert(joined_.end(), pBlock, pBlock + cbBlock);
      pBlock = joined_.data();
      cbBlock = joined_.size();
    }
    const size_t nFrames = cbBlock / cbFrame_;
    const size_t cbWhole = nFrames * cbFrame_;
    cbHeld_ = cbBlock - cbWhole;
    std::memmove(held_.data(), pBlock + cbWhole, cbHeld_);
    return {pBlock, static_cast<int>(nFrames)};
  }

private:
  size_t cbFrame_ = 1;
  std::array<uint8_t, kMostFrameBytes> held_{};
  size_t cbHeld_ = 0;
  std::vector<uint8_t> joined_;
};

} // namespace trackfuse
