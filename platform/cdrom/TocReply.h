#pragma once
// What a drive answers to a table-of-contents request: the reply block of
// the disc's tracks and lead-out, from the track the request starts at.

#include <cstdint>
#include <vector>

#include "platform/blocks/TocReplyBlock.h"
#include "platform/cdrom/cdrom.h"

namespace trackfuse::cdrom {

class TocReply {
public:
  // tracks in ascending order, then the lead-out address. Descriptors start
  // at track nFromTrack (0 or 1: the first; 0xAA: the lead-out alone), the
  // lead-out taking the last track's ADR and CONTROL; empty when no track has
  // that number or more.
  static std::vector<uint8_t> Build(const std::vector<TocDescriptor>& tracks, int32_t lLeadOutLBA,
                                    TocAddressForm form, uint8_t nFromTrack);
  // The whole table in MSF, as IOCTL_CDROM_READ_TOC answers.
  static CDROM_TOC CdromToc(const std::vector<TocDescriptor>& tracks, int32_t lLeadOutLBA);
};

} // namespace trackfuse::cdrom
