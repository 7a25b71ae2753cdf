/*
 * Predicts each value of one channel from its last order_ values and codes what the prediction
 * misses, wrapping at 32 bits. Encode and Decode take the same steps, Prediction, Adapt, then
 * Remember of the sample value, so their coefficients and history stay equal. Nothing resets that
 * state or seen_, so starting afresh takes a new object.
 */
#include "platform/mac/codec/LongFilter3800.h"

#include <cstring>

#include "platform/mac/codec/WrappingArithmetic.h"

namespace trackfuse::ape {

namespace {
// Samples between two moves of the window back to the start of its buffer.
constexpr size_t kWindowRun = 4096;
} // namespace

LongFilter3800::LongFilter3800(int order, int shift)
    : order_(static_cast<size_t>(order)), shift_(shift), coefficients_(order_, 0),
      history_(order_ + kWindowRun, 0), next_(order_) {}

int32_t LongFilter3800::Prediction() const {
  const int32_t* past = &history_[next_ - order_];
  uint32_t sum = 0;
  for (size_t i = 0; i < order_; ++i)
    sum += static_cast<uint32_t>(past[i]) * static_cast<uint32_t>(coefficients_[i]);
  return static_cast<int32_t>(sum) >> shift_;
}

// Encode adds the prediction instead of subtracting it, so a positive residual shrinks when the
// prediction falls: a tap of 5 or 0 then takes 1 off its coefficient, a tap of -5 adds 1.
void LongFilter3800::Adapt(int32_t residual) {
  // The coefficients move against the residual's sign along the taps' sides.
  const int32_t direction = -SignOf(residual);
  if (direction == 0) return;
  const int32_t* past = &history_[next_ - order_];
  for (size_t i = 0; i < order_; ++i)
    coefficients_[i] = WrapAdd(coefficients_[i], past[i] < 0 ? -direction : direction);
}

void LongFilter3800::Remember(int32_t value) {
  history_[next_] = value;
  if (++next_ == history_.size()) {
    std::memmove(history_.data(), &history_[next_ - order_], order_ * sizeof(int32_t));
    next_ = order_;
  }
}

void LongFilter3800::Encode(int32_t* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t value = values[i];
    if (seen_ < order_) {
      ++seen_;
    } else {
      const int32_t residual = WrapAdd(value, Prediction());
      Adapt(residual);
      values[i] = residual;
    }
    Remember(value);
  }
}

void LongFilter3800::Decode(int32_t* residuals, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int32_t value = residuals[i];
    if (seen_ < order_) {
      ++seen_;
    } else {
      value = WrapSub(value, Prediction());
      // Uses the residual while the slot still holds it; the sample overwrites it below.
      Adapt(residuals[i]);
    }
    Remember(value);
    residuals[i] = value;
  }
}

} // namespace trackfuse::ape
