/*
 * Computes the two serials a disc can be known by from its table of contents, and tells whether a
 * given serial is either of them. Both start from the list of tracks really present and use the
 * lead-out as the disc's end.
 */
#include "Control/cd/DiscSerials.h"

#include <vector>

#include "platform/cdrom/Msf.h"
#include "trackfuse/Drives.h"

namespace trackfuse {

namespace {

// The disc's tracks in order; entries before its first track stay empty.
std::vector<DiscTrack> TracksOf(const cTOC& toc) {
  std::vector<DiscTrack> tracks;
  for (int32_t j = 1; j < toc.TrackCount(); ++j) {
    const cTOCTrack& entry = *toc.track(j);
    // An empty entry has number 0. On a disc that starts at track 3, entries 1 and 2 are skipped.
    if (entry.TrackNumber() != j) continue;
    tracks.push_back(
        {entry.TrackNumber(), entry.StartLBA(), toc.TrackLengthSectors(j), entry.IsAudio()});
  }
  return tracks;
}

// Needs at least one entry, or track returns nullptr; both callers check TrackCount first.
int32_t LeadOutOf(const cTOC& toc) { return toc.track(toc.TrackCount())->StartLBA(); }

// A drive may report any 32-bit address: the sums wrap instead of overflowing.
uint32_t PackedMsfOf(int32_t lLBA) {
  // LBA 0 becomes 150 frames, which is 0:02:00 and packs to 0x000200.
  const cdrom::Msf msf = cdrom::MsfOfFrames(
      static_cast<int32_t>(static_cast<uint32_t>(lLBA) + cdrom::kFramesBeforeLba0));
  return (uint32_t{msf.nMinute} << 16) | (uint32_t{msf.nSecond} << 8) | msf.nFrame;
}

} // namespace

uint32_t DiscSerialOf(const cTOC& toc) {
  if (toc.TrackCount() < 1) return 0;
  return DiscSerial(TracksOf(toc), LeadOutOf(toc));
}

uint32_t AudioCdVolumeSerialOf(const cTOC& toc) {
  if (toc.TrackCount() < 1) return 0;
  const std::vector<DiscTrack> tracks = TracksOf(toc);
  if (tracks.empty()) return 0;
  uint32_t lSerial = 0;
  for (const DiscTrack& track : tracks)
    lSerial += PackedMsfOf(track.lStartLBA);
  // One track from LBA 0 with the lead-out at 15000 gives 0x200 + 15000 = 15512.
  if (tracks.size() < 3)
    lSerial +=
        static_cast<uint32_t>(LeadOutOf(toc)) - static_cast<uint32_t>(tracks.front().lStartLBA);
  return lSerial;
}

bool SerialNamesDisc(uint32_t lSerial, const cTOC& toc) {
  return lSerial == DiscSerialOf(toc) || lSerial == AudioCdVolumeSerialOf(toc);
}

} // namespace trackfuse
