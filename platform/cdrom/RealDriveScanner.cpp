/*
 * Finds optical drives by reading sysfs text files and links, without opening the devices. Scan
 * filters the block devices by name, reads each one's device number, SCSI address and
 * identification, and sorts the result by drive number. An entry whose number or address cannot be
 * parsed is left out, while missing name files only leave the names empty.
 */
#include "platform/cdrom/RealDriveScanner.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace trackfuse::cdrom {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string. The kernel pads some of these values with
// blanks, hence the trimming.
std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  return line;
}

// The whole string has to be digits: "12a", "-1" and an empty string fail.
bool ParseUnsigned(std::string_view s, unsigned long& value) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// "sr12" -> 12
bool DriveNumber(const std::string& sName, unsigned long& n) {
  return sName.size() > 2 && sName.compare(0, 2, "sr") == 0 &&
         ParseUnsigned(std::string_view(sName).substr(2), n);
}

} // namespace

bool RealDriveScanner::ParseScsiAddress(const std::string& sHctl, SCSI_ADDRESS& address) {
  unsigned long parts[4];
  size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    // The last part takes everything that is left, so a fifth field as in "2:0:1:0:5" fails on its
    // colon.
    const size_t to = i < 3 ? sHctl.find(':', from) : sHctl.size();
    if (to == std::string::npos ||
        !ParseUnsigned(std::string_view(sHctl).substr(from, to - from), parts[i]) || parts[i] > 255)
      return false;
    from = to + 1;
  }
  // Written only after all four parts have parsed, so a failure leaves the caller's address
  // untouched.
  address = SCSI_ADDRESS();
  address.PortNumber = static_cast<uint8_t>(parts[0]);
  address.PathId = static_cast<uint8_t>(parts[1]);
  address.TargetId = static_cast<uint8_t>(parts[2]);
  address.Lun = static_cast<uint8_t>(parts[3]);
  return true;
}

std::vector<RealDriveInfo> RealDriveScanner::Scan(const std::string& sSysBlock,
                                                  const std::string& sDevFolder) {
  std::vector<std::pair<unsigned long, RealDriveInfo>> found;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields no entries instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(sSysBlock, ec)) {
    const std::string sName = entry.path().filename().string();
    unsigned long n = 0;
    if (!DriveNumber(sName, n)) continue;
    RealDriveInfo info;
    info.sDevicePath = sDevFolder + "/" + sName;
    // Holds the device number as "major:minor", for instance "11:0".
    const std::string sDev = FirstLine(entry.path() / "dev");
    const size_t colon = sDev.find(':');
    unsigned long major = 0, minor = 0;
    if (colon == std::string::npos ||
        !ParseUnsigned(std::string_view(sDev).substr(0, colon), major) ||
        !ParseUnsigned(std::string_view(sDev).substr(colon + 1), minor))
      continue;
    info.rdev = makedev(major, minor);
    const fs::path device = entry.path() / "device";
    // The link's last component is the address: a target ending in "/2:0:1:0" gives "2:0:1:0".
    const fs::path target = fs::read_symlink(device, ec);
    // Without an address the drive cannot be told apart on its adapter.
    if (ec || !ParseScsiAddress(target.filename().string(), info.address)) {
      ec.clear();
      continue;
    }
    info.sVendor = FirstLine(device / "vendor");
    info.sProduct = FirstLine(device / "model");
    info.sRevision = FirstLine(device / "rev");
    found.emplace_back(n, std::move(info));
  }
  // Directory order is arbitrary, and sorting by name would put sr10 before sr2. DriveRegistry
  // hands out letters in this order.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RealDriveInfo> drives;
  for (auto& [n, info] : found)
    drives.push_back(std::move(info));
  return drives;
}

} // namespace trackfuse::cdrom
