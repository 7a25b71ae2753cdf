#include "platform/mac/codec/NNKernels.h"

namespace trackfuse::ape {

namespace {

constexpr size_t kLanes = 16;

} // namespace

// Plain loops in fixed blocks of 16, which GCC turns into pmaddwd / paddw
// (and their AVX2 forms in the avx2 clone) at -O2 already.
__attribute__((target_clones("avx2", "default"))) int32_t DotProduct16(const int16_t* a,
                                                                       const int16_t* b,
                                                                       size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; i += kLanes) {
    uint32_t block = 0;
    for (size_t j = 0; j < kLanes; ++j)
      block += static_cast<uint32_t>(a[i + j] * b[i + j]);
    sum += block;
  }
  return static_cast<int32_t>(sum);
}

namespace {

template <bool kAdd>
inline void StepTapsIn(int16_t* __restrict target, const int16_t* __restrict step, size_t count) {
  for (size_t i = 0; i < count; i += kLanes)
    for (size_t j = 0; j < kLanes; ++j)
      target[i + j] = static_cast<int16_t>(kAdd ? target[i + j] + step[i + j]
                                                : target[i + j] - step[i + j]);
}

} // namespace

__attribute__((target_clones("avx2", "default"))) void
StepTaps16(int16_t* target, const int16_t* step, size_t count, int32_t direction) {
  if (direction > 0)
    StepTapsIn<true>(target, step, count);
  else if (direction < 0)
    StepTapsIn<false>(target, step, count);
}

} // namespace trackfuse::ape
