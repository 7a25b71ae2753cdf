/*
 * Turns samples into residuals and back, with Encode and Decode as mirror images over the same
 * state. Each call first moves the previous results into the histories, then makes both
 * predictions, and only afterwards adapts the coefficients, so both directions predict from equal
 * numbers. Any change to one direction's arithmetic or order must be matched in the other. An
 * instance has to see its channel's samples in order from the first.
 */
#include "platform/mac/codec/ChannelPredictor3800.h"

#include "platform/mac/codec/WrappingArithmetic.h"

namespace trackfuse::ape {

namespace {

constexpr int kShiftA = 11;

// -1 for a negative tap, 1 otherwise.
constexpr int32_t SideOf(int32_t tap) { return tap < 0 ? -1 : 1; }

// Keeps 31/32 of the value, rounding down: 3200 becomes 3100.
int32_t Leak(int32_t value) { return WrapMul(value, 31) >> 5; }

} // namespace

ChannelPredictor3800::Taps ChannelPredictor3800::Remember() {
  historyA_ = {lastA_, historyA_[0], historyA_[1]};
  historyB_ = {filterB_, historyB_[0]};
  Taps taps;
  // For a history of 10, 8, 5, newest first, the A taps are -14, 4 and 10.
  taps.a[0] = WrapAdd(historyA_[0], WrapMul(WrapSub(historyA_[2], historyA_[1]), 8));
  taps.a[1] = WrapMul(WrapSub(historyA_[0], historyA_[1]), 2);
  taps.a[2] = historyA_[0];
  taps.b[0] = WrapSub(WrapMul(historyB_[0], 2), historyB_[1]);
  taps.b[1] = historyB_[0];
  return taps;
}

int32_t ChannelPredictor3800::PredictA(const Taps& taps) const {
  int32_t sum = 0;
  for (int i = 0; i < 3; ++i)
    sum = WrapAdd(sum, WrapMul(taps.a[i], coefficientsA_[i]));
  // Coefficients are in units of 1/2048.
  return sum >> kShiftA;
}

int32_t ChannelPredictor3800::PredictB(const Taps& taps) const {
  return WrapSub(WrapMul(taps.b[0], coefficientsB_[0]), WrapMul(taps.b[1], coefficientsB_[1])) >>
         shift_;
}

// Steps have a fixed size and depend only on signs; a zero tap counts as positive.
void ChannelPredictor3800::AdaptA(const Taps& taps, int32_t residual) {
  const int32_t direction = SignOf(residual);
  coefficientsA_[0] = WrapAdd(coefficientsA_[0], SideOf(taps.a[0]) * direction);
  coefficientsA_[1] = WrapAdd(coefficientsA_[1], SideOf(taps.a[1]) * 4 * direction);
  coefficientsA_[2] = WrapAdd(coefficientsA_[2], SideOf(taps.a[2]) * 4 * direction);
}

void ChannelPredictor3800::AdaptB(const Taps& taps, int32_t partial) {
  const int32_t direction = SignOf(partial);
  coefficientsB_[0] = WrapAdd(coefficientsB_[0], SideOf(taps.b[0]) * 2 * direction);
  // Moves the opposite way because PredictB subtracts this product.
  coefficientsB_[1] = WrapSub(coefficientsB_[1], SideOf(taps.b[1]) * direction);
}

int32_t ChannelPredictor3800::Decode(int32_t residual) {
  const Taps taps = Remember();
  if (position_ < start_) {
    ++position_;
    // Start-up still fills both histories, so prediction sets in with real past values.
    lastA_ = filterB_ = residual;
    filterA_ = WrapAdd(residual, filterA_);
    return filterA_;
  }
  const int32_t predictionA = PredictA(taps);
  const int32_t predictionB = PredictB(taps);
  AdaptA(taps, residual);
  lastA_ = WrapAdd(residual, predictionA);
  AdaptB(taps, lastA_);
  filterB_ = WrapAdd(lastA_, predictionB);
  filterA_ = WrapAdd(filterB_, Leak(filterA_));
  return filterA_;
}

int32_t ChannelPredictor3800::Encode(int32_t value) {
  const Taps taps = Remember();
  if (position_ < start_) {
    ++position_;
    const int32_t residual = WrapSub(value, filterA_);
    lastA_ = filterB_ = residual;
    filterA_ = value;
    return residual;
  }
  const int32_t predictionA = PredictA(taps);
  const int32_t predictionB = PredictB(taps);
  // Undoes Decode's last step, so it must read the old filterA_ before the next line replaces it.
  filterB_ = WrapSub(value, Leak(filterA_));
  filterA_ = value;
  lastA_ = WrapSub(filterB_, predictionB);
  const int32_t residual = WrapSub(lastA_, predictionA);
  AdaptA(taps, residual);
  AdaptB(taps, lastA_);
  return residual;
}

} // namespace trackfuse::ape
