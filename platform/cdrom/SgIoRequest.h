#pragma once
// A SCSI command as the Linux SG_IO request (scsi/sg.h) carries it to a
// drive, and the reply read back out of it.

#include <scsi/sg.h>

#include <cstdint>

#include "platform/cdrom/ScsiExchange.h"

namespace trackfuse::cdrom {

class SgIoRequest {
public:
  // Ready to pass to ioctl(fd, SG_IO, ...): points into request and sense
  // buffer, which must outlive the call.
  static sg_io_hdr_t Build(const ScsiRequest& request, uint8_t* pSense, uint8_t cbSense);
  // The outcome: iIoctlResult and iErrno as the ioctl left them.
  static ScsiReply Finish(const sg_io_hdr_t& header, const uint8_t* pSense, int iIoctlResult,
                          int iErrno);
  // Sends request through SG_IO on fd.
  static ScsiReply Send(int fd, const ScsiRequest& request);
};

} // namespace trackfuse::cdrom
