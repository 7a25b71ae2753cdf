#pragma once
// One NN filter: a sign-sign adaptive FIR predictor over the channel's last
// `order` values (16-bit taps), the stream's last stage before the value
// coder. Encode turns values into residuals in place, Decode back.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trackfuse::ape {

class NNFilter {
public:
  // order a multiple of 16; version picks the adaptation rule.
  NNFilter(int order, int fractionBits, int version);

  void Encode(int32_t* values, size_t count);
  void Decode(int32_t* residuals, size_t count);

private:
  int32_t Prediction() const;
  // Moves the coefficients by the residual's sign along the step history.
  void Adapt(int32_t residual);
  // Takes value into the history, with the step it adds to the coefficients.
  void Remember(int32_t value);
  int16_t StepFor(int32_t value) const;

  size_t order_;
  int fractionBits_;
  bool averageScaledSteps_; // version 3980 on
  int32_t average_ = 0;     // of the values' magnitudes, for the step size
  std::vector<int16_t> coefficients_;
  // Rolling windows: the last order_ entries end at next_.
  std::vector<int16_t> history_;
  std::vector<int16_t> steps_;
  size_t next_;
};

} // namespace trackfuse::ape
