#pragma once
// Where a cue sheet's tracks lie on the disc, and which disc sectors come
// from which sectors of the BIN file. The file's first sector is LBA 0;
// PREGAP and POSTGAP add silent sectors that the file does not hold (the
// first track's first two seconds of PREGAP are the lead-in gap before LBA 0
// that every disc has).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cdrom/CueSheet.h"

namespace trackfuse::cdrom {

struct LaidOutTrack {
  int nNumber = 0;
  int32_t lStartLBA = 0;
  uint8_t control = 0;
};

// Disc sectors [lFirstLBA, lFirstLBA + lCount) hold file sectors from
// lFileSector on, or silence when lFileSector is -1.
struct SectorExtent {
  int32_t lFirstLBA = 0;
  int32_t lCount = 0;
  int64_t lFileSector = -1;
};

struct DiscLayout {
  // The last LBA whose MSF address (LBA + 150) still reads as on the disc
  // (89:59:74); addresses past it denote the area before the disc.
  static constexpr int32_t kLastAddressableLBA = 404849;

  std::vector<LaidOutTrack> Tracks;
  std::vector<SectorExtent> Extents;
  int32_t lLeadOutLBA = 0;

  // The layout of sheet over a file of cbFile bytes (a partial last sector
  // reads as padded with silence). False with sError when it cannot be laid
  // out.
  static bool Build(const CueSheet& sheet, int64_t cbFile, DiscLayout& layout, std::string& sError);
};

} // namespace trackfuse::cdrom
