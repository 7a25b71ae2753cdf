/*
 * Walks the cue sheet's tracks in order with one running disc position, lba, and turns each into
 * silent and file-backed extents plus a start address. Each track adds up to three extents in disc
 * order: PREGAP silence, its file sectors, POSTGAP silence. Whatever lba has reached after the
 * last track is the lead-out. A failed Build can leave the layout partly filled, so its contents
 * count only when it returns true.
 */
#include "platform/cdrom/DiscLayout.h"

#include <algorithm>

#include "platform/cdrom/Msf.h"
#include "platform/cdrom/cdrom.h"

namespace trackfuse::cdrom {

namespace {

std::string TrackText(const CueTrack& track) { return "track " + std::to_string(track.nNumber); }

} // namespace

bool DiscLayout::Build(const CueSheet& sheet, int64_t cbFile, DiscLayout& layout,
                       std::string& sError) {
  layout = DiscLayout();
  // Rounds up, so 2353 bytes make 2 sectors.
  const int64_t lFileSectors = (cbFile + kRawSectorBytes - 1) / kRawSectorBytes;
  if (lFileSectors == 0) {
    sError = "the BIN file is empty";
    return false;
  }
  const std::string sTooLong = "the disc would be longer than 89:59:74";
  if (lFileSectors > kLastAddressableLBA + 1) {
    sError = sTooLong;
    return false;
  }
  const std::vector<CueTrack>& tracks = sheet.Tracks;
  int64_t lba = 0;
  auto addExtent = [&](int64_t lCount, int64_t lFileSector) {
    if (lCount > 0)
      layout.Extents.push_back(
          {static_cast<int32_t>(lba), static_cast<int32_t>(lCount), lFileSector});
    lba += lCount;
  };
  for (size_t i = 0; i < tracks.size(); ++i) {
    const CueTrack& track = tracks[i];
    // The file's sectors from where this track's area starts (its INDEX 00,
    // else INDEX 01; the first track owns the file's start) to where the
    // next one's starts.
    const int64_t lAreaStart = i == 0 ? 0 : track.lIndex00.value_or(track.lIndex01);
    const int64_t lAreaEnd = i + 1 < tracks.size()
                                 ? tracks[i + 1].lIndex00.value_or(tracks[i + 1].lIndex01)
                                 : lFileSectors;
    if (track.lIndex01 >= lFileSectors) {
      sError = TrackText(track) + " starts past the end of the BIN file";
      return false;
    }
    if (lAreaEnd <= track.lIndex01 && track.lPostgap == 0) {
      sError = TrackText(track) + " has no sectors";
      return false;
    }
    // LBA 0 already lies 150 frames into the disc, so a first PREGAP of 225 adds 75 silent sectors
    // and one of 150 or less adds none.
    addExtent(i == 0 ? std::max(0, track.lPregap - kFramesBeforeLba0) : track.lPregap, -1);
    const int64_t lAreaLBA = lba;
    addExtent(lAreaEnd - lAreaStart, lAreaStart);
    // The start is INDEX 01, not the area's start: with INDEX 00 at 1000, INDEX 01 at 1150 and the
    // area placed at LBA 1300, the track starts at 1450.
    layout.Tracks.push_back({track.nNumber,
                             static_cast<int32_t>(lAreaLBA + track.lIndex01 - lAreaStart),
                             track.control});
    addExtent(track.lPostgap, -1);
    if (lba > kLastAddressableLBA + 1) {
      sError = sTooLong;
      return false;
    }
  }
  layout.lLeadOutLBA = static_cast<int32_t>(lba);
  return true;
}

} // namespace trackfuse::cdrom
