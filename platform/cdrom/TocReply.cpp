#include "platform/cdrom/TocReply.h"

#include <algorithm>
#include <cstring>

namespace trackfuse::cdrom {

static_assert(sizeof(CDROM_TOC) == TocReplyBlock::kMaxBytes);
static_assert(kLeadOutTrackNumber == TocDescriptor::kLeadOutTrack);

std::vector<uint8_t> TocReply::Build(const std::vector<TocDescriptor>& tracks, int32_t lLeadOutLBA,
                                     TocAddressForm form, uint8_t nFromTrack) {
  if (tracks.empty()) return {};
  TocReplyBlock block;
  block.FirstTrack = tracks.front().TrackNumber;
  block.LastTrack = tracks.back().TrackNumber;
  for (const TocDescriptor& track : tracks)
    if (nFromTrack != kLeadOutTrackNumber && track.TrackNumber >= nFromTrack)
      block.Descriptors.push_back(track);
  if (block.Descriptors.empty() && nFromTrack != kLeadOutTrackNumber) return {};
  TocDescriptor leadOut = tracks.back();
  leadOut.TrackNumber = kLeadOutTrackNumber;
  leadOut.StartLBA = lLeadOutLBA;
  block.Descriptors.push_back(leadOut);
  return block.Render(form);
}

CDROM_TOC TocReply::CdromToc(const std::vector<TocDescriptor>& tracks, int32_t lLeadOutLBA) {
  const std::vector<uint8_t> reply = Build(tracks, lLeadOutLBA, TocAddressForm::MSF, 0);
  CDROM_TOC toc{};
  std::memcpy(&toc, reply.data(), std::min(reply.size(), sizeof toc));
  return toc;
}

} // namespace trackfuse::cdrom
