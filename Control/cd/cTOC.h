#pragma once
// A disc's table of contents: entries 1 to N for tracks 1 to N, then the
// lead-out, whose start is the first sector after the last track.

#include <cstdint>
#include <span>
#include <vector>

#include "Control/cd/cTOCTrack.h"

namespace trackfuse {

class cTOC {
public:
  int32_t TrackCount() const { return static_cast<int32_t>(Tracks_.size()); }
  // Replaces every entry by n empty ones (none for n below 1).
  void TrackCount(int32_t n);
  // 1-based; nullptr outside 1 to TrackCount.
  const cTOCTrack* track(int32_t i) const;

  // The lead-out goes into the last entry, a track into the entry of its
  // number; a descriptor with no entry to go into is ignored.
  void AddDescriptor(std::span<const uint8_t, kTrackDescriptorBytes> descriptor);

  // Sectors of track entry i up to entry i + 1; 0 when either is missing or
  // the next one does not start after it.
  int32_t TrackLengthSectors(int32_t i) const;

private:
  std::vector<cTOCTrack> Tracks_;
};

} // namespace trackfuse
