#pragma once
// How large one channel's values have been lately: a running sum (ksum)
// that sets the pivot of the value coder, and the k that follows it. Both
// coder directions update it alike after every value. The bit-packed coder
// of 3860 .. 3899 sums whole codes over a shorter memory (UpdateWhole).

#include <algorithm>
#include <cstdint>

namespace trackfuse::ape {

class RiceState {
public:
  uint32_t K() const { return k_; }
  uint32_t Pivot() const { return std::max<uint32_t>(sum_ >> 5, 1); }

  // folded: the value as an unsigned code (FoldSigned).
  void Update(uint32_t folded) {
    sum_ += (folded + 1) / 2 - ((sum_ + 16) >> 5);
    FollowSum();
  }
  void UpdateWhole(uint32_t folded) {
    sum_ += folded - ((sum_ + 8) >> 4);
    FollowSum();
  }
  // Versions after 3880 let a long unary run widen k, by 4 a step.
  void Widen(uint32_t bits) { k_ += bits; }

  // The widest k a bit-packed value may have; wider ones are damage.
  static constexpr uint32_t kMaxBitPackedK = 25;

private:
  static constexpr uint32_t kMaxK = 24;

  void FollowSum() {
    const uint32_t lowLimit = k_ ? 1u << (k_ + 4) : 0;
    if (sum_ < lowLimit)
      --k_;
    else if (k_ < kMaxK && sum_ >= (1u << (k_ + 5)))
      ++k_;
  }
  static constexpr uint32_t kInitialK = 10;

  uint32_t k_ = kInitialK;
  uint32_t sum_ = (1u << kInitialK) * 16;
};

} // namespace trackfuse::ape
