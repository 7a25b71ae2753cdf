#pragma once
// Turns a drive's table-of-contents reply into a cTOC. SCSI drives answer
// READ TOC with LBA addresses; the CD-ROM driver's TOC read answers with MSF
// addresses in the same layout.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "Control/cd/cTOC.h"
#include "platform/blocks/TocReplyBlock.h"

namespace trackfuse {

// What every TOC request asks for.
inline constexpr int32_t kTocReplyBytes = TocReplyBlock::kMaxBytes;

// nullptr when the reply holds no usable TOC: no tracks, a last track above
// 99 or below the first, descriptors past the reply's valid bytes (the
// smaller of its size and its own data length), or no lead-out.
std::unique_ptr<cTOC> TocFromReply(std::span<const uint8_t> reply, TocAddressForm form);

} // namespace trackfuse
