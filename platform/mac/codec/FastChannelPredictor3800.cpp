/*
 * Predicts each A value from the line through the two before it, then sums A values into the
 * output. Encoder and decoder call Remember first and Adapt last with equal arguments, so their
 * coefficients move together.
 */
#include "platform/mac/codec/FastChannelPredictor3800.h"

#include "platform/mac/codec/WrappingArithmetic.h"

namespace trackfuse::ape {

namespace {
constexpr int kShift = 9;
} // namespace

int32_t FastChannelPredictor3800::Remember() {
  previousA_[1] = previousA_[0];
  previousA_[0] = lastA_;
  return WrapSub(WrapMul(previousA_[0], 2), previousA_[1]);
}

void FastChannelPredictor3800::Adapt(int32_t residual, int32_t prediction) {
  // Up when the residual has the line's sign, else down.
  coefficient_ = WrapAdd(coefficient_, (residual ^ prediction) > 0 ? 1 : -1);
}

int32_t FastChannelPredictor3800::Decode(int32_t residual) {
  const int32_t prediction = Remember();
  if (position_ < kStart) {
    ++position_;
    // The raw sample also seeds the A history: the fourth call predicts from twice the third
    // sample less the second.
    lastA_ = output_ = residual;
    return residual;
  }
  // With a prediction of 100 and the starting coefficient 375, 37500 >> 9 adds 73.
  lastA_ = WrapAdd(residual, WrapMul(prediction, coefficient_) >> kShift);
  Adapt(residual, prediction);
  output_ = WrapAdd(output_, lastA_);
  return output_;
}

int32_t FastChannelPredictor3800::Encode(int32_t value) {
  const int32_t prediction = Remember();
  if (position_ < kStart) {
    ++position_;
    lastA_ = output_ = value;
    return value;
  }
  lastA_ = WrapSub(value, output_);
  output_ = value;
  const int32_t residual = WrapSub(lastA_, WrapMul(prediction, coefficient_) >> kShift);
  Adapt(residual, prediction);
  return residual;
}

} // namespace trackfuse::ape
