#pragma once
// This machine's optical drives, as the kernel lists them under
// /sys/block/sr*: the device node, its device number, its SCSI address
// (host, channel, target, LUN from the device link) and its names.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cdrom/cdrom.h"

namespace trackfuse::cdrom {

struct RealDriveInfo {
  std::string sDevicePath; // "/dev/sr0"
  dev_t rdev = 0;
  SCSI_ADDRESS address;
  std::string sVendor, sProduct, sRevision; // trailing blanks removed
};

class RealDriveScanner {
public:
  // sSysBlock is /sys/block, or a folder laid out like it; sDevFolder where
  // the nodes are. Drives ascending by their number (sr0, sr1, ..., sr10).
  static std::vector<RealDriveInfo> Scan(const std::string& sSysBlock = "/sys/block",
                                         const std::string& sDevFolder = "/dev");
  // "2:0:1:0" -> port 2, path 0, target 1, LUN 0; false when it is not that.
  static bool ParseScsiAddress(const std::string& sHctl, SCSI_ADDRESS& address);
};

} // namespace trackfuse::cdrom
