/*
 * Weighs two short histories into a prediction and then moves each weight by the sign of its tap
 * times that of the residual, so Adapt must follow the Predict whose taps it reuses.
 */
#include "platform/mac/codec/StageTwoPredictor.h"

namespace trackfuse::ape {

StageTwoPredictor::StageTwoPredictor() : ownCoefficients_{360, 317, -109, 98} {}

int32_t StageTwoPredictor::Predict(int32_t cross) {
  // Newest first: the value itself, then differences of consecutive values.
  own_[3] = own_[2];
  own_[2] = own_[1];
  // own_[0] still holds the value before last_, so the difference is taken before it is replaced.
  own_[1] = WrapSub(last_, own_[0]);
  own_[0] = last_;

  cross_[4] = cross_[3];
  cross_[3] = cross_[2];
  cross_[2] = cross_[1];
  cross_[1] = WrapSub(cross, cross_[0]);
  cross_[0] = cross;

  int32_t ownSum = 0;
  for (int i = 0; i < kOwnTaps; ++i)
    ownSum = WrapAdd(ownSum, WrapMul(own_[i], ownCoefficients_[i]));
  int32_t crossSum = 0;
  for (int i = 0; i < kCrossTaps; ++i)
    crossSum = WrapAdd(crossSum, WrapMul(cross_[i], crossCoefficients_[i]));
  // A lone own tap of 100 at weight 360 gives 36000 >> 10 = 35.
  return WrapAdd(ownSum, crossSum >> 1) >> 10;
}

void StageTwoPredictor::Adapt(int32_t residual, int32_t value) {
  const int32_t direction = SignOf(residual);
  for (int i = 0; i < kOwnTaps; ++i)
    ownCoefficients_[i] = WrapAdd(ownCoefficients_[i], SignOf(own_[i]) * direction);
  for (int i = 0; i < kCrossTaps; ++i)
    crossCoefficients_[i] = WrapAdd(crossCoefficients_[i], SignOf(cross_[i]) * direction);
  last_ = value;
}

} // namespace trackfuse::ape
