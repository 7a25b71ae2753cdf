#pragma once
// What DeviceIoControl and the ASPI service ask of a drive, real or
// virtual. Results other than ExecuteScsi are GetLastError values, 0 for
// success.

#include <cstdint>
#include <string>

#include "platform/cdrom/ScsiExchange.h"
#include "platform/cdrom/cdrom.h"

namespace trackfuse::cdrom {

class IDrive {
public:
  virtual ~IDrive() = default;

  // Carried out to the end before it returns.
  virtual ScsiReply ExecuteScsi(const ScsiRequest& request) = 0;
  // Descriptors with MSF addresses.
  virtual uint32_t ReadToc(CDROM_TOC& toc) = 0;
  // lCount raw audio sectors into pDest, which holds lCount x 2352 bytes.
  virtual uint32_t ReadRawAudio(int32_t lLBA, uint32_t lCount, uint8_t* pDest) = 0;
  virtual uint32_t CheckReady() = 0;
  virtual uint32_t Eject() = 0;
  virtual uint32_t Load() = 0;
};

} // namespace trackfuse::cdrom
