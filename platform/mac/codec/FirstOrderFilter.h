#pragma once
// Stage one: the scaled first-order filter, x[n] - 31/32 x[n-1], and back.

#include <cstdint>

#include "platform/mac/codec/WrappingArithmetic.h"

namespace trackfuse::ape {

class FirstOrderFilter {
public:
  int32_t Encode(int32_t sample) {
    const int32_t residual = WrapSub(sample, Prediction());
    last_ = sample;
    return residual;
  }
  int32_t Decode(int32_t residual) {
    last_ = WrapAdd(residual, Prediction());
    return last_;
  }

private:
  int32_t Prediction() const { return WrapMul(last_, 31) >> 5; }

  int32_t last_ = 0;
};

} // namespace trackfuse::ape
