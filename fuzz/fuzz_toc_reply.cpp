// Table-of-contents replies as drives send them, in both address forms: the
// reply block reads back what it renders, and the table built from it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Control/cd/DiscSerials.h"
#include "Control/cd/TocReply.h"
#include "platform/blocks/TocReplyBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trackfuse;
  // A copy of exactly the input's size, so that reading past it shows.
  const std::vector<uint8_t> reply(data, data + size);
  // An LBA holds any 32 bits, so the LBA form reads back exactly.
  if (const auto block = TocReplyBlock::Parse(reply, TocAddressForm::LBA))
    if (TocReplyBlock::Parse(block->Render(TocAddressForm::LBA), TocAddressForm::LBA) != block)
      std::abort();
  for (TocAddressForm form : {TocAddressForm::LBA, TocAddressForm::MSF}) {
    const auto toc = TocFromReply(reply, form);
    if (!toc) continue;
    // A table always ends with its lead-out and has a track before it.
    if (toc->TrackCount() < 2 || toc->TrackCount() > 100) std::abort();
    volatile int64_t sink = 0;
    for (int32_t i = 0; i <= toc->TrackCount() + 1; ++i) {
      const cTOCTrack* pTrack = toc->track(i);
      if ((i < 1 || i > toc->TrackCount()) != (pTrack == nullptr)) std::abort();
      if (!pTrack) continue;
      sink = sink + pTrack->StartLBA() + pTrack->TrackNumber() + pTrack->IsAudio() +
             toc->TrackLengthSectors(i);
    }
    // The serials a track file is matched by, over whatever addresses came.
    sink = sink + SerialNamesDisc(DiscSerialOf(*toc), *toc) + AudioCdVolumeSerialOf(*toc);
  }
  return 0;
}
