#pragma once
// How far a join has come in audio: the entries before the current one,
// whole, and the current one's percent of its length.

#include <cstdint>
#include <vector>

namespace trackfuse::cli {

class JoinProgress {
public:
  // The entries' lengths (EntryLengths), one per entry joined; without them
  // nothing is done.
  void SetLengths(std::vector<int64_t> msLengths);
  bool HasLengths() const { return !msBefore_.empty(); }

  // From the Progress event: track is 1-based.
  void Update(int32_t lTrack, int32_t lPercent);
  // Ignores the updates from here on: a cancelled entry reports 100 as it
  // stops, which is not what it joined.
  void Freeze() { bFrozen_ = true; }

  int32_t Track() const { return lTrack_; }
  int32_t Entries() const { return static_cast<int32_t>(msLengths_.size()); }
  int64_t DoneMs() const;
  int64_t TotalMs() const { return msTotal_; }
  // 0 to 100, of the whole join; the track's own percent when the lengths
  // say nothing (no input opened).
  int32_t OverallPercent() const;
  // The last entry has reported its end.
  bool Finished() const { return lTrack_ >= Entries() && lPercent_ >= 100; }

private:
  std::vector<int64_t> msBefore_; // sum of the lengths of the entries before each
  std::vector<int64_t> msLengths_;
  int64_t msTotal_ = 0;
  int32_t lTrack_ = 0;
  int32_t lPercent_ = 0;
  bool bFrozen_ = false;
};

} // namespace trackfuse::cli
