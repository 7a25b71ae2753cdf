#include "platform/mac/codec/WindowedRiceDecoder.h"

#include <bit>
#include <vector>

#include "platform/mac/codec/ValueFolding.h"

namespace trackfuse::ape {

namespace {

// The bits a sum needs: 0 for 0.
uint32_t WidthOf(uint32_t sum) { return static_cast<uint32_t>(std::bit_width(sum)); }

// No value of a sound stream has an overflow near this long.
constexpr uint32_t kLongestOverflow = 1u << 20;

} // namespace

bool WindowedRiceDecoder::KTracker::Take(const uint32_t* codes, size_t i) {
  sum_ += codes[i];
  const size_t taken = i + 1;
  if (taken < kStartValues) return true;
  if (taken == kStartValues) {
    k_ = WidthOf(sum_ / 10);
  } else if (taken <= kWindow) {
    k_ = WidthOf(sum_ / static_cast<uint32_t>(taken * 2));
    if (taken == kWindow && k_ < kMaxK) {
      // From here on the sum runs over the last 64 codes, between bounds
      // that follow k.
      sumMax_ = 1u << (k_ + 7);
      sumMin_ = k_ ? 1u << (k_ + 6) : 0;
    }
  } else {
    sum_ -= codes[i - kWindow];
    while (sum_ < sumMin_) {
      --k_;
      sumMin_ = k_ ? sumMin_ >> 1 : 0;
      sumMax_ >>= 1;
    }
    while (sum_ >= sumMax_) {
      if (++k_ > kMaxK) return false;
      sumMax_ <<= 1;
      sumMin_ = sumMin_ ? sumMin_ << 1 : 128;
    }
    return true;
  }
  return k_ < kMaxK;
}

void WindowedRiceDecoder::DecodeChannel(BitReader& reader, int32_t* out, size_t count) {
  std::vector<uint32_t> codes(count);
  KTracker tracker;
  for (size_t i = 0; i < count && !reader.Failed(); ++i) {
    const uint32_t k = tracker.K();
    uint32_t code = reader.ReadUnary(kLongestOverflow);
    if (k) code = (code << k) | reader.Read(static_cast<int>(k));
    codes[i] = code;
    if (!tracker.Take(codes.data(), i)) reader.MarkDamaged();
  }
  for (size_t i = 0; i < count; ++i)
    out[i] = UnfoldSigned(codes[i]);
}

} // namespace trackfuse::ape
