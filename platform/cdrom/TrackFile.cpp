// The disc serial and the 44-byte track files that name a disc's tracks.
#include "platform/blocks/CdTrackFile.h"
#include "trackfuse/Drives.h"

namespace trackfuse {

namespace {

// FNV-1a, 32-bit.
class SerialHash {
public:
  // Feeds the value lowest byte first by shifting, so the hash is the same whatever the byte order
  // of the host.
  void Add(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash_ ^= (v >> (8 * i)) & 0xFF;
      hash_ *= 16777619u;
    }
  }
  uint32_t Value() const { return hash_; }

private:
  uint32_t hash_ = 2166136261u;
};

} // namespace

// The order is part of the result: track count, then number and start of each track, then the
// lead-out. Changing the order or adding a field changes the serials of discs already known by
// them.
uint32_t DiscSerial(const std::vector<DiscTrack>& tracks, int32_t lLeadOutLBA) {
  SerialHash hash;
  hash.Add(static_cast<uint32_t>(tracks.size()));
  for (const DiscTrack& track : tracks) {
    hash.Add(static_cast<uint32_t>(track.nNumber));
    hash.Add(static_cast<uint32_t>(track.lStartLBA));
  }
  hash.Add(static_cast<uint32_t>(lLeadOutLBA));
  return hash.Value();
}

std::vector<uint8_t> TrackFileBytes(const DiscTrack& track, uint32_t lSerial) {
  const auto bytes = CdTrackFile::ForTrack(static_cast<uint16_t>(track.nNumber), track.lStartLBA,
                                           track.lSectors, lSerial)
                         .Render();
  return {bytes.begin(), bytes.end()};
}

} // namespace trackfuse
