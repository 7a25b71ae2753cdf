#pragma once
// The long sign-sign adaptive filter of versions before 3930 at levels 3000
// and 4000, for one channel: each output is predicted from the channel's
// last `order` outputs (32-bit taps). The first `order` values of a frame
// pass unchanged and fill the history.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trackfuse::ape {

class LongFilter3800 {
public:
  LongFilter3800(int order, int shift);

  void Encode(int32_t* values, size_t count);
  void Decode(int32_t* residuals, size_t count);

private:
  int32_t Prediction() const;
  void Adapt(int32_t residual);
  void Remember(int32_t value);

  size_t order_;
  int shift_;
  size_t seen_ = 0;
  std::vector<int32_t> coefficients_;
  // A rolling window: the last order_ outputs end at next_.
  std::vector<int32_t> history_;
  size_t next_;
};

} // namespace trackfuse::ape
