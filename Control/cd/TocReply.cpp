#include "Control/cd/TocReply.h"

namespace trackfuse {

std::unique_ptr<cTOC> TocFromReply(std::span<const uint8_t> reply, TocAddressForm form) {
  const std::optional<TocReplyBlock> block = TocReplyBlock::Parse(reply, form);
  if (!block) return nullptr;
  // The tracks from the first to the last, then the lead-out.
  const size_t nDescriptors = size_t{block->LastTrack} - block->FirstTrack + 2;
  if (block->Descriptors.size() < nDescriptors) return nullptr;

  auto toc = std::make_unique<cTOC>();
  toc->TrackCount(block->LastTrack + 1);
  // The table keeps each descriptor as a SCSI drive sends it, in LBA form.
  for (size_t k = 0; k < nDescriptors; ++k)
    toc->AddDescriptor(block->Descriptors[k].Render(TocAddressForm::LBA));
  if (toc->track(toc->TrackCount())->TrackNumber() != kLeadOutTrackNumber) return nullptr;
  return toc;
}

} // namespace trackfuse
