#pragma once
// Stage two: the adaptive predictor of versions 3950 on, for one channel.
// It predicts the channel's stage-one output from its own last four
// (the last value and three differences) and, in stereo, from five of the
// other channel's stage-one outputs (cross); both coefficient sets follow
// the signs of the residuals.

#include <array>
#include <cstdint>

#include "platform/mac/codec/WrappingArithmetic.h"

namespace trackfuse::ape {

class StageTwoPredictor {
public:
  StageTwoPredictor();

  // value is this channel's next stage-one output; cross the other
  // channel's input here (0 in mono). Returns the residual.
  int32_t Encode(int32_t value, int32_t cross) {
    const int32_t residual = WrapSub(value, Predict(cross));
    Adapt(residual, value);
    return residual;
  }
  int32_t Decode(int32_t residual, int32_t cross) {
    const int32_t value = WrapAdd(residual, Predict(cross));
    Adapt(residual, value);
    return value;
  }

private:
  static constexpr int kOwnTaps = 4;
  static constexpr int kCrossTaps = 5;

  // Takes the newest inputs into the histories and predicts from them.
  int32_t Predict(int32_t cross);
  void Adapt(int32_t residual, int32_t value);

  int32_t last_ = 0;
  std::array<int32_t, kOwnTaps> own_{};
  std::array<int32_t, kCrossTaps> cross_{};
  std::array<int32_t, kOwnTaps> ownCoefficients_;
  std::array<int32_t, kCrossTaps> crossCoefficients_{};
};

} // namespace trackfuse::ape
