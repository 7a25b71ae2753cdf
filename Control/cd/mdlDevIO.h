#pragma once
// The device operations the drive-access methods share: opening a drive by
// its letter, its SCSI address, the control codes they send, and the table
// of the machine's CD drives that the pass-through and IOCTL methods keep.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/stream/mdlFunctions.h"
#include "platform/cdrom/cdrom.h"

namespace trackfuse {

// The published rule for device control codes.
constexpr uint32_t CtlCode(uint32_t lDeviceType, uint32_t lFunction, uint32_t lMethod,
                           uint32_t lAccess) {
  return (lDeviceType << 16) | (lAccess << 14) | (lFunction << 2) | lMethod;
}

inline constexpr uint32_t IOCTL_SCSI_PASS_THROUGH_DIRECT = CtlCode(4, 0x405, 0, 3);
inline constexpr uint32_t IOCTL_SCSI_GET_ADDRESS = CtlCode(4, 0x406, 0, 0);
inline constexpr uint32_t IOCTL_CDROM_READ_TOC = CtlCode(2, 0x000, 0, 1);
inline constexpr uint32_t IOCTL_CDROM_RAW_READ = CtlCode(2, 0x00F, 2, 1);
inline constexpr uint32_t IOCTL_DISK_GET_DRIVE_GEOMETRY = CtlCode(7, 0x000, 0, 0);
inline constexpr uint32_t IOCTL_DISK_EJECT_MEDIA = CtlCode(7, 0x202, 0, 1);
inline constexpr uint32_t IOCTL_DISK_LOAD_MEDIA = CtlCode(7, 0x203, 0, 1);

// Opens "\\.\" + the first character of sLetter + ":" for the given access,
// shared for reading and writing; Handle is -1 when it cannot be opened.
FileRecord OpenDevice(const std::string& sLetter, uint32_t dwAccess);

// The drive's SCSI address; all zero when the drive cannot be opened or
// does not answer.
cdrom::SCSI_ADDRESS GetScsiAddress(const std::string& sLetter);

// One CD drive found on the machine, open from the scan until the table is closed.
struct DriveDevice {
  std::string Letter;
  FileRecord File;
  std::string Vendor;
  std::string Product;
  std::string Revision;
};

// Every letter from B to Z that is a CD drive and opens with dwAccess, in
// letter order; drives that do not open are left out.
std::vector<DriveDevice> OpenCdDrives(uint32_t dwAccess);

// Vendor, product and revision joined by single spaces, as drives are shown.
std::string DisplayName(const std::string& sVendor, const std::string& sProduct,
                        const std::string& sRevision);

// Bytes as 8-bit characters, cut at the first zero byte.
std::string TextFromBytes(const uint8_t* pBytes, size_t cbBytes);

} // namespace trackfuse
