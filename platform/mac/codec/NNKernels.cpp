#include "platform/mac/codec/NNKernels.h"

namespace trackfuse::ape {

namespace {

// Telling the compiler the count is a multiple of 16 lets it vectorise the
// plain loops without a scalar tail (pmaddwd / paddw, and their AVX2 forms
// in the avx2 clones), at -O2 as at -O3.
constexpr size_t WholeBlocks(size_t count) { return count & ~size_t{15}; }

template <bool kAdd>
inline void StepTapsIn(int16_t* __restrict target, const int16_t* __restrict step, size_t count) {
  const size_t n = WholeBlocks(count);
  for (size_t i = 0; i < n; ++i)
    target[i] = static_cast<int16_t>(kAdd ? target[i] + step[i] : target[i] - step[i]);
}

} // namespace

__attribute__((target_clones("avx2", "default"))) int32_t
DotProduct16(const int16_t* a, const int16_t* b, size_t count) {
  uint32_t sum = 0;
  const size_t n = WholeBlocks(count);
  for (size_t i = 0; i < n; ++i)
    sum += static_cast<uint32_t>(a[i] * b[i]);
  return static_cast<int32_t>(sum);
}

__attribute__((target_clones("avx2", "default"))) void
StepTaps16(int16_t* target, const int16_t* step, size_t count, int32_t direction) {
  if (direction > 0)
    StepTapsIn<true>(target, step, count);
  else if (direction < 0)
    StepTapsIn<false>(target, step, count);
}

} // namespace trackfuse::ape
