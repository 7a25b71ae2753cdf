#pragma once
// The last stage of versions before 3930 at levels 2000 to 4000, for one
// channel: a three-tap predictor over the channel's past (A), a two-tap one
// over its partly rebuilt values (B), and a leaky integrator; for the first
// `start` samples only the integrator, without leak.

#include <array>
#include <cstdint>

namespace trackfuse::ape {

class ChannelPredictor3800 {
public:
  // start: the samples before prediction sets in; shift: of prediction B.
  ChannelPredictor3800(uint32_t start, int shift) : start_(start), shift_(shift) {}

  int32_t Encode(int32_t value);
  int32_t Decode(int32_t residual);

private:
  struct Taps {
    int32_t a[3];
    int32_t b[2];
  };
  // Takes the last rebuilt values into the histories, and the taps from them.
  Taps Remember();
  int32_t PredictA(const Taps& taps) const;
  int32_t PredictB(const Taps& taps) const;
  void AdaptA(const Taps& taps, int32_t residual);
  void AdaptB(const Taps& taps, int32_t partial);

  uint32_t start_;
  int shift_;
  uint32_t position_ = 0;
  int32_t lastA_ = 0;                 // the residual with prediction A added
  int32_t filterA_ = 0;               // the output
  int32_t filterB_ = 0;               // lastA_ with prediction B added
  std::array<int32_t, 3> historyA_{}; // of lastA_, newest first
  std::array<int32_t, 2> historyB_{}; // of filterB_, newest first
  std::array<int32_t, 3> coefficientsA_{64, 115, 64};
  std::array<int32_t, 2> coefficientsB_{740, 0};
};

} // namespace trackfuse::ape
