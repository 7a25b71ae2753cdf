#pragma once
// The first stage of level 4000 from version 3830 to 3929, for one channel:
// an eight-tap sign-sign adaptive filter over the channel's last eight
// residuals (not outputs), so encoding it needs the outputs rebuilt.

#include <array>
#include <cstddef>
#include <cstdint>

namespace trackfuse::ape {

class EightTapFilter3830 {
public:
  void Encode(int32_t* values, size_t count);
  void Decode(int32_t* residuals, size_t count);

private:
  static constexpr int kTaps = 8;
  static constexpr int kShift = 9;

  int32_t Prediction() const;
  // Adapts to the newest residual and takes it into the history.
  void Take(int32_t residual);

  std::array<int32_t, kTaps> residuals_{}; // newest first
  std::array<int32_t, kTaps> coefficients_{};
};

} // namespace trackfuse::ape
