#pragma once
// Stereo is coded as the difference of the channels and their mid point:
// difference = second - first, mid = first + difference / 2 (rounded toward
// zero), which the decoder undoes exactly.

#include <cstddef>
#include <cstdint>

#include "platform/mac/codec/WrappingArithmetic.h"

namespace trackfuse::ape {

class StereoTransform {
public:
  // first becomes the difference, second the mid.
  static void Forward(int32_t* first, int32_t* second, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const int32_t difference = WrapSub(second[i], first[i]);
      second[i] = WrapAdd(first[i], difference / 2);
      first[i] = difference;
    }
  }
  static void Inverse(int32_t* difference, int32_t* mid, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const int32_t first = WrapSub(mid[i], difference[i] / 2);
      mid[i] = WrapAdd(first, difference[i]);
      difference[i] = first;
    }
  }
};

} // namespace trackfuse::ape
