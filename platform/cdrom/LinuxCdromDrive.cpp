#include "platform/cdrom/LinuxCdromDrive.h"

#include <climits> // CDSL_CURRENT
#include <linux/cdrom.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "platform/cdrom/SgIoRequest.h"
#include "platform/cdrom/TocReply.h"

namespace trackfuse::cdrom {

// 200 sectors from LBA 1000 become 75 at 1000, 75 at 1075 and 50 at 1150. A count of 0 gives no
// chunks, so ReadRawAudio then succeeds without touching the drive.
std::vector<LinuxCdromDrive::Chunk> LinuxCdromDrive::ReadChunks(int32_t lLBA, uint32_t lCount) {
  std::vector<Chunk> chunks;
  for (uint32_t lDone = 0; lDone < lCount;) {
    const uint32_t n = std::min(kMaxFramesPerRead, lCount - lDone);
    chunks.push_back({lLBA + static_cast<int32_t>(lDone), n});
    lDone += n;
  }
  return chunks;
}

uint32_t LinuxCdromDrive::ErrorForErrno(int iErrno) {
  switch (iErrno) {
  case 0:
    return ERROR_SUCCESS;
  case ENOMEDIUM:
  // A busy drive is reported like an empty one.
  case EBUSY:
    return ERROR_NOT_READY;
  case EIO:
    return ERROR_CRC;
  case EINVAL:
    return ERROR_INVALID_PARAMETER;
  case EACCES:
  case EPERM:
    return ERROR_ACCESS_DENIED;
  case ENOTTY:
  case ENOSYS:
    return ERROR_INVALID_FUNCTION;
  default:
    return ERROR_IO_DEVICE;
  }
}

// Repeats the call while signals interrupt it, so callers never see EINTR.
uint32_t LinuxCdromDrive::Control(unsigned long request, void* pArgument) const {
  int rc;
  do {
    rc = ::ioctl(fd_, request, pArgument);
  } while (rc < 0 && errno == EINTR);
  return rc < 0 ? ErrorForErrno(errno) : ERROR_SUCCESS;
}

uint32_t LinuxCdromDrive::Control(unsigned long request, long lArgument) const {
  int rc;
  do {
    rc = ::ioctl(fd_, request, lArgument);
  } while (rc < 0 && errno == EINTR);
  return rc < 0 ? ErrorForErrno(errno) : ERROR_SUCCESS;
}

ScsiReply LinuxCdromDrive::ExecuteScsi(const ScsiRequest& request) {
  return SgIoRequest::Send(fd_, request);
}

uint32_t LinuxCdromDrive::ReadToc(CDROM_TOC& toc) {
  cdrom_tochdr header{};
  if (const uint32_t lError = Control(CDROMREADTOCHDR, &header)) return lError;
  if (header.cdth_trk0 == 0 || header.cdth_trk1 < header.cdth_trk0 || header.cdth_trk1 > 99)
    return ERROR_IO_DEVICE;
  std::vector<TocDescriptor> entries;
  int32_t lLeadOut = 0;
  for (int track = header.cdth_trk0; track <= header.cdth_trk1 + 1; ++track) {
    const bool bLeadOut = track > header.cdth_trk1;
    cdrom_tocentry entry{};
    entry.cdte_track = static_cast<__u8>(bLeadOut ? CDROM_LEADOUT : track);
    entry.cdte_format = CDROM_LBA;
    if (const uint32_t lError = Control(CDROMREADTOCENTRY, &entry)) return lError;
    if (bLeadOut)
      lLeadOut = entry.cdte_addr.lba;
    else
      entries.push_back(
          {static_cast<uint8_t>(track), entry.cdte_adr, entry.cdte_ctrl, entry.cdte_addr.lba});
  }
  toc = TocReply::CdromToc(entries, lLeadOut);
  return ERROR_SUCCESS;
}

// A failure ends the read at once, and chunks read before it are already in pDest.
uint32_t LinuxCdromDrive::ReadRawAudio(int32_t lLBA, uint32_t lCount, uint8_t* pDest) {
  for (const Chunk& chunk : ReadChunks(lLBA, lCount)) {
    cdrom_read_audio request{};
    request.addr.lba = chunk.lLBA;
    request.addr_format = CDROM_LBA;
    request.nframes = static_cast<int>(chunk.lCount);
    // The second chunk lands 75 x 2352 = 176400 bytes into the buffer.
    request.buf = pDest + static_cast<size_t>(chunk.lLBA - lLBA) * kRawSectorBytes;
    if (const uint32_t lError = Control(CDROMREADAUDIO, &request)) return lError;
  }
  return ERROR_SUCCESS;
}

// Calls ioctl directly because the return value is the drive's status, which Control would reduce
// to success. An open tray, a missing disc and a drive still loading all count as not ready.
uint32_t LinuxCdromDrive::CheckReady() {
  int rc;
  do {
    rc = ::ioctl(fd_, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return ErrorForErrno(errno);
  return rc == CDS_DISC_OK ? ERROR_SUCCESS : ERROR_NOT_READY;
}

// The L suffix picks the integer overload; a plain 0 would also convert to a null pointer and make
// the call ambiguous.
uint32_t LinuxCdromDrive::Eject() { return Control(CDROMEJECT, 0L); }

uint32_t LinuxCdromDrive::Load() { return Control(CDROMCLOSETRAY, 0L); }

} // namespace trackfuse::cdrom
