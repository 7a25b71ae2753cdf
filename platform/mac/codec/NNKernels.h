#pragma once
// The inner loops of the NN filters over 16-bit taps. count is a multiple
// of 16 (every filter order is). Sums wrap at 32 bits, taps at 16.

#include <cstddef>
#include <cstdint>

namespace trackfuse::ape {

int32_t DotProduct16(const int16_t* a, const int16_t* b, size_t count);
// target[i] += step[i] (direction 1) or -= step[i] (direction -1).
void StepTaps16(int16_t* target, const int16_t* step, size_t count, int32_t direction);

} // namespace trackfuse::ape
