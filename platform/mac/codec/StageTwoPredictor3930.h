#pragma once
// Stage two of versions 3930 to 3949, for one channel: the channel's next
// stage-one output predicted from its own last four (the last value and
// three differences), no cross-channel taps. Coefficients follow the signs
// of the residuals; a zero difference counts as positive.

#include <array>
#include <cstdint>

#include "platform/mac/codec/WrappingArithmetic.h"

namespace trackfuse::ape {

class StageTwoPredictor3930 {
public:
  int32_t Encode(int32_t value) {
    const int32_t residual = WrapSub(value, Predict());
    Adapt(residual, value);
    return residual;
  }
  int32_t Decode(int32_t residual) {
    const int32_t value = WrapAdd(residual, Predict());
    Adapt(residual, value);
    return value;
  }

private:
  static constexpr int kTaps = 4;
  static constexpr int kShift = 9;

  int32_t Predict();
  void Adapt(int32_t residual, int32_t value);

  // The last values, newest first; the taps are built from them.
  std::array<int32_t, kTaps> values_{};
  std::array<int32_t, kTaps> taps_{};
  std::array<int32_t, kTaps> coefficients_{360, 317, -109, 98};
};

} // namespace trackfuse::ape
