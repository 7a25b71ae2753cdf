#pragma once
// The READ TOC reply of format 0: a 4-byte header (length, first and last
// track) and 8-byte descriptors, ending with the lead-out (track 0xAA).
// IOCTL_CDROM_READ_TOC answers with the same bytes, in MSF.

#include <cstdint>
#include <vector>

namespace trackfuse::cdrom {

struct TocEntry {
  uint8_t nNumber = 0;
  uint8_t adr = 1; // the Q channel holds the position
  uint8_t control = 0;
  int32_t lStartLBA = 0;
};

class TocReply {
public:
  // tracks in ascending order, then the lead-out address. Descriptors start
  // at track nFromTrack (0 or 1: the first; 0xAA: the lead-out alone);
  // empty when no track has that number or more.
  static std::vector<uint8_t> Build(const std::vector<TocEntry>& tracks, int32_t lLeadOutLBA,
                                    bool bMsf, uint8_t nFromTrack);
  // Minute, second and frame of an LBA (LBA + 150 frames).
  static void PutMsf(int32_t lLBA, uint8_t* pAddress);
};

} // namespace trackfuse::cdrom
