/*
 * Predicts from taps rebuilt on each call, then lets Adapt move the weights by those taps before
 * the new value enters values_.
 */
#include "platform/mac/codec/StageTwoPredictor3930.h"

namespace trackfuse::ape {

int32_t StageTwoPredictor3930::Predict() {
  taps_[0] = values_[0];
  for (int i = 1; i < kTaps; ++i)
    taps_[i] = WrapSub(values_[i - 1], values_[i]);
  int32_t sum = 0;
  for (int i = 0; i < kTaps; ++i)
    sum = WrapAdd(sum, WrapMul(taps_[i], coefficients_[i]));
  return sum >> kShift;
}

void StageTwoPredictor3930::Adapt(int32_t residual, int32_t value) {
  const int32_t direction = SignOf(residual);
  for (int i = 0; i < kTaps; ++i)
    coefficients_[i] = WrapAdd(coefficients_[i], taps_[i] < 0 ? -direction : direction);
  // From the old end, or values_[0] would spread through every slot.
  for (int i = kTaps - 1; i > 0; --i)
    values_[i] = values_[i - 1];
  values_[0] = value;
}

} // namespace trackfuse::ape
