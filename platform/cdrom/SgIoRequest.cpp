#include "platform/cdrom/SgIoRequest.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "platform/cdrom/cdrom.h"

namespace trackfuse::cdrom {

namespace {

constexpr uint32_t kErrorTimeout = 121; // ERROR_SEM_TIMEOUT
constexpr uint16_t kHostTimeout = 0x03; // DID_TIME_OUT
// Leaves out bit 0x08, with which the kernel only says that sense data came along. Were it
// counted, an ordinary CHECK CONDITION would end as NotDelivered and its sense would be lost.
constexpr uint16_t kDriverStatusMask = 0x07;

int DirectionOf(const ScsiRequest& request) {
  if (request.cbData == 0) return SG_DXFER_NONE;
  switch (request.direction) {
  case DataDirection::kIn:
    return SG_DXFER_FROM_DEV;
  case DataDirection::kOut:
    return SG_DXFER_TO_DEV;
  case DataDirection::kNone:
    break;
  }
  // Left to the command: moved both ways, so a reading command still reads.
  return SG_DXFER_TO_FROM_DEV;
}

} // namespace

sg_io_hdr_t SgIoRequest::Build(const ScsiRequest& request, uint8_t* pSense, uint8_t cbSense) {
  sg_io_hdr_t header;
  std::memset(&header, 0, sizeof header);
  header.interface_id = 'S';
  header.dxfer_direction = DirectionOf(request);
  header.cmd_len = request.cbCdb;
  header.mx_sb_len = cbSense;
  header.dxfer_len = header.dxfer_direction == SG_DXFER_NONE ? 0 : request.cbData;
  header.dxferp = header.dxfer_len ? request.pData : nullptr;
  header.cmdp = const_cast<uint8_t*>(request.pCdb);
  header.sbp = pSense;
  // Milliseconds; a zero time-out would be the kernel's default.
  header.timeout = std::max<uint32_t>(request.lTimeoutSeconds, 1) * 1000;
  return header;
}

ScsiReply SgIoRequest::Finish(const sg_io_hdr_t& header, const uint8_t* pSense, int iIoctlResult,
                              int iErrno) {
  if (iIoctlResult < 0)
    return ScsiReply::NotDelivered(iErrno == EACCES || iErrno == EPERM ? ERROR_ACCESS_DENIED
                                   : iErrno == EINVAL                  ? ERROR_INVALID_PARAMETER
                                                                       : ERROR_IO_DEVICE);
  if (header.host_status == kHostTimeout) return ScsiReply::NotDelivered(kErrorTimeout);
  if (header.host_status != 0 || (header.driver_status & kDriverStatusMask) != 0)
    return ScsiReply::NotDelivered(ERROR_IO_DEVICE);
  ScsiReply reply;
  reply.bDelivered = true;
  reply.status = header.status;
  const int cbMoved = static_cast<int>(header.dxfer_len) - header.resid;
  reply.cbTransferred =
      static_cast<uint32_t>(std::clamp(cbMoved, 0, static_cast<int>(header.dxfer_len)));
  const uint8_t cbSense = std::min<uint8_t>(header.sb_len_wr, SenseData::kLength);
  if (cbSense > 0 && pSense) {
    reply.sense = SenseData::FromBytes(std::span(pSense, cbSense));
    reply.cbSense = cbSense;
  }
  return reply;
}

ScsiReply SgIoRequest::Send(int fd, const ScsiRequest& request) {
  if (request.cbCdb == 0 || request.cbCdb > 16 || (request.cbData > 0 && !request.pData))
    return ScsiReply::NotDelivered(ERROR_INVALID_PARAMETER);
  uint8_t sense[SenseData::kLength] = {};
  sg_io_hdr_t header = Build(request, sense, sizeof sense);
  int rc;
  do {
    rc = ::ioctl(fd, SG_IO, &header);
  } while (rc < 0 && errno == EINTR);
  // errno counts only when rc is negative; Finish looks at it in no other case.
  return Finish(header, sense, rc, errno);
}

} // namespace trackfuse::cdrom
