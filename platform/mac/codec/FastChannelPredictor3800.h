#pragma once
// The last stage of versions before 3930 at level 1000, for one channel: a
// one-coefficient predictor from the line through the last two values of
// its A stage, and an integrator; the first three samples pass unchanged.

#include <cstdint>

namespace trackfuse::ape {

class FastChannelPredictor3800 {
public:
  int32_t Encode(int32_t value);
  int32_t Decode(int32_t residual);

private:
  static constexpr uint32_t kStart = 3;

  // Takes the last A value into the history; the line's next point.
  int32_t Remember();
  void Adapt(int32_t residual, int32_t prediction);

  uint32_t position_ = 0;
  int32_t lastA_ = 0;
  int32_t previousA_[2] = {0, 0}; // newest first
  int32_t output_ = 0;
  int32_t coefficient_ = 375;
};

} // namespace trackfuse::ape
