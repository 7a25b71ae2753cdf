/*
 * Opens drives by letter through Windows device paths and finds the machine's CD drives.
 * OpenCdDrives hands its open handles to the caller, while GetScsiAddress opens a drive for one
 * question and closes it again. The text helpers prepare drive names for display.
 */
#include "Control/cd/mdlDevIO.h"

#include <cstring>

namespace trackfuse {

// The codes built with CtlCode must equal the platform layer's own, and a mismatch stops the
// build. The first works out as 0x40000 | 0xC000 | 0x1014 = 0x4D014.
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == cdrom::IOCTL_SCSI_PASS_THROUGH_DIRECT);
static_assert(IOCTL_SCSI_GET_ADDRESS == cdrom::IOCTL_SCSI_GET_ADDRESS);
static_assert(IOCTL_CDROM_READ_TOC == cdrom::IOCTL_CDROM_READ_TOC);
static_assert(IOCTL_CDROM_RAW_READ == cdrom::IOCTL_CDROM_RAW_READ);
static_assert(IOCTL_DISK_GET_DRIVE_GEOMETRY == cdrom::IOCTL_DISK_GET_DRIVE_GEOMETRY);
static_assert(IOCTL_DISK_EJECT_MEDIA == cdrom::IOCTL_DISK_EJECT_MEDIA);
static_assert(IOCTL_DISK_LOAD_MEDIA == cdrom::IOCTL_DISK_LOAD_MEDIA);

FileRecord OpenDevice(const std::string& sLetter, uint32_t dwAccess) {
  FileRecord file;
  // Calling front() on an empty string is undefined, so this check has to come first.
  if (sLetter.empty()) return file;
  file.Path = std::string("\\\\.\\") + sLetter.front() + ":";
  file.Handle =
      cdrom::CreateFileA(file.Path.c_str(), dwAccess,
                         cdrom::FILE_SHARE_READ | cdrom::FILE_SHARE_WRITE, cdrom::OPEN_EXISTING);
  file.CanRead = file.IsOpen() && (dwAccess & GENERIC_READ);
  return file;
}

cdrom::SCSI_ADDRESS GetScsiAddress(const std::string& sLetter) {
  FileRecord device = OpenDevice(sLetter, GENERIC_READ | GENERIC_WRITE);
  if (!device.IsOpen()) {
    cdrom::SCSI_ADDRESS none;
    none.Length = 0;
    return none;
  }
  cdrom::SCSI_ADDRESS address;
  uint32_t cbReturned = 0;
  if (!cdrom::DeviceIoControl(device.Handle, IOCTL_SCSI_GET_ADDRESS, &address, sizeof address,
                              &address, sizeof address, &cbReturned, nullptr)) {
    // A failed call may have written part of the structure, so the answer starts afresh.
    address = cdrom::SCSI_ADDRESS{};
    address.Length = 0;
  }
  // Reached whether or not the drive answered, so the handle is not leaked.
  FileClose(device);
  return address;
}

std::vector<DriveDevice> OpenCdDrives(uint32_t dwAccess) {
  std::vector<DriveDevice> drives;
  for (char cLetter = 'B'; cLetter <= 'Z'; ++cLetter) {
    const std::string sLetter(1, cLetter);
    // The type is checked before opening, so drives of other kinds are never opened.
    if (cdrom::GetDriveTypeA((sLetter + ":").c_str()) != cdrom::DRIVE_CDROM) continue;
    FileRecord file = OpenDevice(sLetter, dwAccess);
    if (!file.IsOpen()) continue;
    // The handle moves into the entry and stays open; closing it falls to whoever holds the list.
    drives.push_back(DriveDevice{sLetter, std::move(file), {}, {}, {}});
  }
  return drives;
}

std::string DisplayName(const std::string& sVendor, const std::string& sProduct,
                        const std::string& sRevision) {
  return sVendor + " " + sProduct + " " + sRevision;
}

std::string TextFromBytes(const uint8_t* pBytes, size_t cbBytes) {
  // Fixed-width fields need not end in a zero byte, so the search is bounded by cbBytes. Eight
  // bytes without a zero give eight characters, padding spaces included.
  const void* pZero = std::memchr(pBytes, 0, cbBytes);
  const size_t cbText =
      pZero ? static_cast<size_t>(static_cast<const uint8_t*>(pZero) - pBytes) : cbBytes;
  return std::string(reinterpret_cast<const char*>(pBytes), cbText);
}

} // namespace trackfuse
