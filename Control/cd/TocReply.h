#pragma once
// Turns a drive's table-of-contents reply (a 4-byte header, then 8-byte track
// descriptors) into a cTOC. SCSI drives answer READ TOC with LBA addresses;
// the CD-ROM driver's TOC read answers with MSF addresses in the same layout.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Control/cd/cTOC.h"

namespace trackfuse {

// Header and room for 100 descriptors: what every TOC request asks for.
inline constexpr int32_t kTocReplyBytes = 804;

enum class TocAddressForm { LBA, MSF };

// nullptr when the reply holds no usable TOC: no tracks, a last track above
// 99 or below the first, descriptors past the reply's valid bytes (the
// smaller of cbReply and its own data length), or no lead-out.
std::unique_ptr<cTOC> TocFromReply(const uint8_t* pReply, size_t cbReply, TocAddressForm form);

} // namespace trackfuse
