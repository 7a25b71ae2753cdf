/*
 * Filters one channel in place, a sample at a time. Encoding adds the prediction and decoding
 * subtracts it, and both then hand the same residual to Take, which keeps the two sides' histories
 * and coefficients equal.
 */
#include "platform/mac/codec/EightTapFilter3830.h"

#include "platform/mac/codec/WrappingArithmetic.h"

namespace trackfuse::ape {

int32_t EightTapFilter3830::Prediction() const {
  uint32_t sum = 0;
  for (int i = 0; i < kTaps; ++i)
    sum += static_cast<uint32_t>(residuals_[i]) * static_cast<uint32_t>(coefficients_[i]);
  return static_cast<int32_t>(sum) >> kShift;
}

void EightTapFilter3830::Take(int32_t residual) {
  // Adaptation uses the history the prediction was made from, so it comes before the shift. A zero
  // in the history counts as positive.
  const int32_t direction = -SignOf(residual);
  for (int i = 0; i < kTaps; ++i)
    coefficients_[i] = WrapAdd(coefficients_[i], residuals_[i] < 0 ? -direction : direction);
  for (int i = kTaps - 1; i > 0; --i)
    residuals_[i] = residuals_[i - 1];
  residuals_[0] = residual;
}

void EightTapFilter3830::Encode(int32_t* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t residual = WrapAdd(values[i], Prediction());
    Take(residual);
    values[i] = residual;
  }
}

void EightTapFilter3830::Decode(int32_t* residuals, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Kept because the slot is overwritten before Take needs it.
    const int32_t residual = residuals[i];
    residuals[i] = WrapSub(residual, Prediction());
    Take(residual);
  }
}

} // namespace trackfuse::ape
