/*
 * Turns the percentage reported for the current entry into milliseconds and a percentage of the
 * whole join, using running sums that SetLengths builds once.
 */
#include "JoinProgress.h"

#include <algorithm>

namespace trackfuse::cli {

void JoinProgress::SetLengths(std::vector<int64_t> msLengths) {
  msLengths_ = std::move(msLengths);
  msBefore_.clear();
  msTotal_ = 0;
  for (int64_t ms : msLengths_) {
    msBefore_.push_back(msTotal_);
    msTotal_ += ms;
  }
}

void JoinProgress::Update(int32_t lTrack, int32_t lPercent) {
  if (bFrozen_) return;
  lTrack_ = lTrack;
  // The component reports no lower bound for the percentage.
  lPercent_ = std::clamp<int32_t>(lPercent, 0, 100);
}

int64_t JoinProgress::DoneMs() const {
  if (lTrack_ < 1 || static_cast<size_t>(lTrack_) > msLengths_.size()) return 0;
  const size_t i = static_cast<size_t>(lTrack_ - 1);
  // Lengths 60000 and 30000 give msBefore_ 0 and 60000, so track 2 at 50 percent is 60000 + 15000
  // = 75000, or 83 overall.
  return msBefore_[i] + msLengths_[i] * lPercent_ / 100;
}

int32_t JoinProgress::OverallPercent() const {
  if (msTotal_ <= 0) return lPercent_;
  return static_cast<int32_t>(std::min<int64_t>(DoneMs() * 100 / msTotal_, 100));
}

} // namespace trackfuse::cli
