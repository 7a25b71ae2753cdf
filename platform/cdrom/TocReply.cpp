/*
 * Builds the byte image of a READ TOC reply from a track list. Build picks the descriptors to
 * send, adds the lead-out and writes header and descriptors, with PutMsf supplying the addresses
 * when MSF is asked for.
 */
#include "platform/cdrom/TocReply.h"

#include "platform/cdrom/Msf.h"
#include "platform/cdrom/cdrom.h"
#include "platform/common/Endian.h"

namespace trackfuse::cdrom {

void TocReply::PutMsf(int32_t lLBA, uint8_t* pAddress) {
  const Msf msf = MsfOfFrames(lLBA + kFramesBeforeLba0);
  pAddress[0] = 0;
  pAddress[1] = msf.nMinute;
  pAddress[2] = msf.nSecond;
  pAddress[3] = msf.nFrame;
}

std::vector<uint8_t> TocReply::Build(const std::vector<TocEntry>& tracks, int32_t lLeadOutLBA,
                                     bool bMsf, uint8_t nFromTrack) {
  if (tracks.empty()) return {};
  std::vector<TocEntry> listed;
  for (const TocEntry& track : tracks)
    if (nFromTrack != kLeadOutTrackNumber && track.nNumber >= nFromTrack) listed.push_back(track);
  if (listed.empty() && nFromTrack != kLeadOutTrackNumber) return {};
  // The lead-out takes adr and control from the last track, so only its number and address are
  // replaced.
  TocEntry leadOut = tracks.back();
  leadOut.nNumber = kLeadOutTrackNumber;
  leadOut.lStartLBA = lLeadOutLBA;
  listed.push_back(leadOut);

  std::vector<uint8_t> reply(4 + 8 * listed.size());
  // The length field does not count its own two bytes: one track and the lead-out make 4 + 16 = 20
  // bytes, so it holds 18.
  endian::PutBE16(&reply[0], static_cast<uint16_t>(reply.size() - 2));
  reply[2] = tracks.front().nNumber;
  reply[3] = tracks.back().nNumber;
  uint8_t* p = &reply[4];
  for (const TocEntry& entry : listed) {
    p[1] = static_cast<uint8_t>((entry.adr << 4) | (entry.control & 0x0F));
    p[2] = entry.nNumber;
    if (bMsf)
      PutMsf(entry.lStartLBA, p + 4);
    else
      endian::PutBE32(p + 4, static_cast<uint32_t>(entry.lStartLBA));
    p += 8;
  }
  return reply;
}

} // namespace trackfuse::cdrom
