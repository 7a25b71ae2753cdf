/*
 * Drives a CD-ROM through Windows device control codes. InitMe opens the drives, SelectDevice
 * picks one, and every later request goes through Control, which sends it to the selected drive's
 * handle. Replies are checked by their returned size before a table or sound is handed on.
 */
#include "Control/cd/cdIOCTL.h"

#include <algorithm>

#include "Control/cd/TocReply.h"
#include "Control/cd/mdlCD.h"

namespace trackfuse {

namespace {
const char* const kVendor = "Generic";
const char* const kProduct = "CD-ROM drive";
const char* const kRevision = "v1";
} // namespace

int32_t cdIOCTL::InitMe() {
  // No drive is asked for its identity here, so all get the same fixed names.
  return OpenDrives(GENERIC_READ, [](DriveDevice& drive) {
    drive.Vendor = kVendor;
    drive.Product = kProduct;
    drive.Revision = kRevision;
  });
}

int32_t cdIOCTL::GetTOC(std::unique_ptr<cTOC>& toc) {
  if (!Drives_.Selected()) return CDA_NO_DEVICE;
  cdrom::CDROM_TOC reply{};
  uint32_t cbReturned = 0;
  if (!Control(IOCTL_CDROM_READ_TOC, nullptr, 0, &reply, sizeof reply, cbReturned))
    return CDA_FAILED;
  // Only the bytes the driver says it wrote are parsed, capped at the buffer's size, so the zeroed
  // rest isn't taken for descriptors.
  std::unique_ptr<cTOC> read = TocFromReply(std::span(reinterpret_cast<const uint8_t*>(&reply),
                                                      std::min<uint32_t>(cbReturned, sizeof reply)),
                                            TocAddressForm::MSF);
  if (!read) return CDA_FAILED;
  // The caller's table is replaced only now, so every failure above leaves it as it was.
  toc = std::move(read);
  return CDA_OK;
}

int32_t cdIOCTL::ReadSectorsRAW(int32_t lLBA, int32_t lSectors, void* pBuffer) {
  if (!pBuffer || lSectors <= 0) return CDA_READ_FAILED;
  // Multiplied in 64 bits, because a large sector count would wrap a 32-bit size and slip past the
  // check below. Four sectors of 2352 bytes make 9408.
  const uint64_t cbWanted = uint64_t{static_cast<uint32_t>(lSectors)} * kRawSectorBytes;
  if (cbWanted > UINT32_MAX) return CDA_READ_FAILED;
  const auto cbData = static_cast<uint32_t>(cbWanted);
  // The driver expects the offset in 2048-byte sectors even though it returns raw ones: LBA 1000
  // is offset 2048000.
  cdrom::RAW_READ_INFO info;
  // In 64 bits: the offset must not wrap for any LBA.
  info.DiskOffset = int64_t{lLBA} * cdrom::kCookedSectorBytes;
  info.SectorCount = static_cast<uint32_t>(lSectors);
  info.TrackMode = cdrom::CDDA;
  uint32_t cbReturned = 0;
  if (!Control(IOCTL_CDROM_RAW_READ, &info, sizeof info, pBuffer, cbData, cbReturned))
    return CDA_READ_FAILED;
  // A short read leaves part of the buffer as it was: no sound to deliver.
  return cbReturned == cbData ? CDA_OK : CDA_READ_FAILED;
}

int32_t cdIOCTL::OpenCD() {
  // Control would also fail without a selected drive; checking first lets the caller tell
  // CDA_NO_DEVICE from a failed command.
  if (!Drives_.Selected()) return CDA_NO_DEVICE;
  uint32_t cbReturned = 0;
  return Control(IOCTL_DISK_EJECT_MEDIA, nullptr, 0, nullptr, 0, cbReturned) ? CDA_OK : CDA_FAILED;
}

int32_t cdIOCTL::CloseCD() {
  if (!Drives_.Selected()) return CDA_NO_DEVICE;
  uint32_t cbReturned = 0;
  return Control(IOCTL_DISK_LOAD_MEDIA, nullptr, 0, nullptr, 0, cbReturned) ? CDA_OK : CDA_FAILED;
}

bool cdIOCTL::IsDiscPresent() {
  // The geometry itself isn't used; only whether the drive could answer matters.
  cdrom::DISK_GEOMETRY geometry;
  uint32_t cbReturned = 0;
  return Control(IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry, cbReturned);
}

bool cdIOCTL::Control(uint32_t dwCode, void* pIn, uint32_t cbIn, void* pOut, uint32_t cbOut,
                      uint32_t& cbReturned) {
  // Cleared first, so that a call with no drive selected reports 0 bytes.
  cbReturned = 0;
  const DriveDevice* pDrive = Drives_.Selected();
  return pDrive && cdrom::DeviceIoControl(pDrive->File.Handle, dwCode, pIn, cbIn, pOut, cbOut,
                                          &cbReturned, nullptr) != 0;
}

} // namespace trackfuse
