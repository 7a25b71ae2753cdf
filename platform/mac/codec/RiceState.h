#pragma once
// How large one channel's values have been lately: a running sum (ksum)
// that sets the pivot of the value coder, and the k that follows it. Both
// coder directions update it alike after every value.

#include <algorithm>
#include <cstdint>

namespace trackfuse::ape {

class RiceState {
public:
  uint32_t K() const { return k_; }
  uint32_t Pivot() const { return std::max<uint32_t>(sum_ >> 5, 1); }

  // folded: the value as an unsigned code (FoldSigned).
  void Update(uint32_t folded) {
    const uint32_t lowLimit = k_ ? 1u << (k_ + 4) : 0;
    sum_ += (folded + 1) / 2 - ((sum_ + 16) >> 5);
    if (sum_ < lowLimit)
      --k_;
    else if (sum_ >= (1u << (k_ + 5)) && k_ < kMaxK)
      ++k_;
  }

private:
  static constexpr uint32_t kMaxK = 24;
  static constexpr uint32_t kInitialK = 10;

  uint32_t k_ = kInitialK;
  uint32_t sum_ = (1u << kInitialK) * 16;
};

} // namespace trackfuse::ape
