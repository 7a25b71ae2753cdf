/*
 * Predicts a channel's values from the last order_ of them and swaps values for residuals, or
 * back, in place. Per value, Prediction and Adapt read the same window ending at next_, and only
 * then does Remember add the value and its step. Both directions must keep this order, as Decode
 * rebuilds the coefficients from residuals and decoded values alone.
 */
#include "platform/mac/codec/NNFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/mac/codec/NNKernels.h"
#include "platform/mac/codec/WrappingArithmetic.h"

namespace trackfuse::ape {

namespace {

// Samples between two moves of a window back to the start of its buffer.
constexpr size_t kWindowRun = 4096;

int16_t ClampToInt16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

} // namespace

NNFilter::NNFilter(int order, int fractionBits, int version)
    : order_(static_cast<size_t>(order)), fractionBits_(fractionBits),
      averageScaledSteps_(version >= 3980), coefficients_(order_, 0),
      history_(order_ + kWindowRun, 0), steps_(order_ + kWindowRun, 0), next_(order_) {}

int32_t NNFilter::Prediction() const {
  const int32_t dot = DotProduct16(coefficients_.data(), &history_[next_ - order_], order_);
  // Adds half a unit so the shift rounds to nearest: with 11 fraction bits, a dot product of 3072
  // becomes 4096 >> 11 = 2.
  return WrapAdd(dot, 1 << (fractionBits_ - 1)) >> fractionBits_;
}

void NNFilter::Adapt(int32_t residual) {
  StepTaps16(coefficients_.data(), &steps_[next_ - order_], order_, SignOf(residual));
}

int16_t NNFilter::StepFor(int32_t value) const {
  if (value == 0) return 0;
  const int16_t sign = value > 0 ? 1 : -1;
  if (!averageScaledSteps_) return static_cast<int16_t>(sign * 4);
  // Larger steps for values large against the running average.
  const int64_t magnitude = value > 0 ? int64_t{value} : -int64_t{value};
  // The average does not include value yet. At an average of 100, magnitudes up to 133 give 8, 134
  // to 300 give 16 and larger ones 32.
  const int64_t average = average_;
  int16_t size = 8;
  if (magnitude > average * 3)
    size = 32;
  else if (magnitude > average * 4 / 3)
    size = 16;
  return static_cast<int16_t>(sign * size);
}

void NNFilter::Remember(int32_t value) {
  // Only the tap is cut to 16 bits; the step and the average use the full value.
  history_[next_] = ClampToInt16(value);
  steps_[next_] = StepFor(value);
  if (averageScaledSteps_) {
    const int64_t magnitude = value > 0 ? int64_t{value} : -int64_t{value};
    average_ = static_cast<int32_t>(average_ + (magnitude - average_) / 16);
    // Older values pull less: steps halve at ages 1, 2 and 8.
    steps_[next_ - 1] >>= 1;
    steps_[next_ - 2] >>= 1;
    steps_[next_ - 8] >>= 1;
  } else {
    // A step of 4 falls to 2 at age 4 and to 1 at age 8.
    steps_[next_ - 4] >>= 1;
    steps_[next_ - 8] >>= 1;
  }
  if (++next_ == history_.size()) {
    std::memmove(history_.data(), &history_[next_ - order_], order_ * sizeof(int16_t));
    std::memmove(steps_.data(), &steps_[next_ - order_], order_ * sizeof(int16_t));
    next_ = order_;
  }
}

void NNFilter::Encode(int32_t* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t value = values[i];
    const int32_t residual = WrapSub(value, Prediction());
    Adapt(residual);
    Remember(value);
    values[i] = residual;
  }
}

void NNFilter::Decode(int32_t* residuals, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t residual = residuals[i];
    const int32_t value = WrapAdd(residual, Prediction());
    Adapt(residual);
    Remember(value);
    residuals[i] = value;
  }
}

} // namespace trackfuse::ape
