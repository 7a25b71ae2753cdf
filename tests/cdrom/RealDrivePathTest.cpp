// The paths to real drives, as far as they run without one: the SG_IO
// request built from a command, its reply read back, the kernel's audio
// read split into requests it takes, and the drives found in a folder laid
// out like /sys/block.
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "platform/cdrom/DriveRegistry.h"
#include "platform/cdrom/LinuxCdromDrive.h"
#include "platform/cdrom/RealDriveScanner.h"
#include "platform/cdrom/SgIoRequest.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::cdrom {
namespace {

namespace fs = std::filesystem;

// The command is READ CD for four sectors from address 0x03E8, which is 1000, so the data buffer
// holds 4 * 2352 = 9408 bytes. The header must point at the caller's own command, data and sense
// buffers, because the checks compare addresses and not contents.
TEST(RealDrivePath, SgIoRequestCarriesTheCommand) {
  uint8_t cdb[12] = {0xBE, 0, 0, 0, 0x03, 0xE8, 0, 0, 4, 0xF8, 0, 0};
  uint8_t data[4 * 2352];
  uint8_t sense[18];
  // The last field is the timeout in seconds. SG_IO counts in milliseconds, so 5 here has to come
  // out as 5000.
  ScsiRequest request{cdb, 12, DataDirection::kIn, data, sizeof data, 5};
  sg_io_hdr_t header = SgIoRequest::Build(request, sense, sizeof sense);
  EXPECT_EQ(header.interface_id, 'S');
  EXPECT_EQ(header.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(header.cmd_len, 12);
  EXPECT_EQ(header.cmdp, cdb);
  EXPECT_EQ(header.dxferp, data);
  EXPECT_EQ(header.dxfer_len, sizeof data);
  EXPECT_EQ(header.sbp, sense);
  EXPECT_EQ(header.mx_sb_len, sizeof sense);
  EXPECT_EQ(header.timeout, 5000u);

  // No data: nothing moves, whatever the direction says.
  request = {cdb, 6, DataDirection::kIn, nullptr, 0, 0};
  header = SgIoRequest::Build(request, sense, sizeof sense);
  EXPECT_EQ(header.dxfer_direction, SG_DXFER_NONE);
  EXPECT_EQ(header.dxferp, nullptr);
  // A timeout of 0 does not reach the kernel as 0: it becomes 1000 ms.
  EXPECT_EQ(header.timeout, 1000u);
}

TEST(RealDrivePath, SgIoReplyGivesStatusSenseAndWhatMoved) {
  sg_io_hdr_t header{};
  // The count that moved is the length asked for less the residue: 9408 - 2352 = 7056, three of
  // the four sectors.
  header.dxfer_len = 9408;
  header.resid = 2352;
  header.status = 0x02;
  header.sb_len_wr = 18;
  header.driver_status = 0x08; // sense is there
  // Fixed-format sense data: the key is the low half of byte 2 (3, medium error), byte 7 gives the
  // ten bytes that follow it, and bytes 12 and 13 hold the additional code 0x11 and its qualifier
  // 0x05.
  uint8_t sense[18] = {0xF0, 0, 0x03, 0, 0, 0x03, 0xEA, 10, 0, 0, 0, 0, 0x11, 0x05};
  ScsiReply reply = SgIoRequest::Finish(header, sense, 0, 0);
  EXPECT_TRUE(reply.bDelivered);
  EXPECT_EQ(reply.status, 2);
  EXPECT_EQ(reply.cbTransferred, 7056u);
  EXPECT_EQ(reply.sense.Key(), 3);
  EXPECT_EQ(reply.sense.Asc(), 0x11);
  EXPECT_EQ(reply.sense.Bytes()[6], 0xEA); // the drive's bytes as they came

  // The ioctl itself returns 0 here, so the host status alone has to mark the request as not
  // delivered.
  header.host_status = 0x03; // timed out
  EXPECT_FALSE(SgIoRequest::Finish(header, sense, 0, 0).bDelivered);
  // Cleared so that the next failure can come only from the return value -1 and its errno.
  header.host_status = 0;
  reply = SgIoRequest::Finish(header, sense, -1, EPERM);
  EXPECT_FALSE(reply.bDelivered);
  EXPECT_EQ(reply.lError, ERROR_ACCESS_DENIED);
  // A residue larger than the transfer never turns into a huge count.
  header.resid = 100000;
  // 9408 - 100000 would wrap round in unsigned arithmetic, so the count stops at 0.
  EXPECT_EQ(SgIoRequest::Finish(header, sense, 0, 0).cbTransferred, 0u);
}

// 160 frames split into 75 + 75 + 10, each request starting where the one before it ended: 1000,
// 1075, 1150. A count of zero gives no requests at all.
TEST(RealDrivePath, AudioReadsGoInRequestsOf75Frames) {
  const auto chunks = LinuxCdromDrive::ReadChunks(1000, 160);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].lLBA, 1000);
  EXPECT_EQ(chunks[0].lCount, 75u);
  EXPECT_EQ(chunks[1].lLBA, 1075);
  EXPECT_EQ(chunks[2].lLBA, 1150);
  EXPECT_EQ(chunks[2].lCount, 10u);
  EXPECT_TRUE(LinuxCdromDrive::ReadChunks(0, 0).empty());
  EXPECT_EQ(LinuxCdromDrive::ErrorForErrno(ENOMEDIUM), ERROR_NOT_READY);
  EXPECT_EQ(LinuxCdromDrive::ErrorForErrno(EIO), ERROR_CRC);
}

TEST(RealDrivePath, ScsiAddresses) {
  SCSI_ADDRESS address;
  ASSERT_TRUE(RealDriveScanner::ParseScsiAddress("2:0:1:0", address));
  EXPECT_EQ(address.PortNumber, 2);
  EXPECT_EQ(address.TargetId, 1);
  // In turn: a field too few, a field too many, a letter, a number above one byte, nothing at all,
  // and an empty field in the middle.
  for (const char* sBad : {"2:0:1", "2:0:1:0:0", "a:0:1:0", "256:0:0:0", "", "1::0:0"})
    EXPECT_FALSE(RealDriveScanner::ParseScsiAddress(sBad, address)) << sBad;
}

// The temporary stream closes at the end of the statement, so the text is on disk before a scan
// reads it. The newline means the reader has to strip it.
void WriteLine(const fs::path& path, const std::string& sText) {
  std::ofstream(path) << sText << "\n";
}

TEST(RealDrivePath, DrivesFoundUnderSysBlock) {
  test::TempDir root;
  const fs::path sys = root.File("sys");
  // sr10 after sr2; a disk and a drive without its device link are not
  // listed.
  for (const auto& [sName, sHctl, sDev] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"sr10", "3:0:0:0", "11:10"}, {"sr2", "1:0:2:0", "11:2"}, {"sda", "0:0:0:0", "8:0"}}) {
    // The SCSI address stands in no file of the tree. It appears only as the name of the directory
    // that the "device" link leads to.
    const fs::path device = fs::path(root.File("devices")) / sHctl;
    fs::create_directories(device);
    WriteLine(device / "vendor", "HL-DT-ST");
    // The model ends in a blank, which the expected product name below does not have.
    WriteLine(device / "model", "DVDRAM GH24NSD1 ");
    WriteLine(device / "rev", "LG00");
    fs::create_directories(sys / sName);
    WriteLine(sys / sName / "dev", sDev);
    fs::create_directory_symlink(device, sys / sName / "device");
  }
  // This drive has a device number but no "device" link, so it must be left out.
  fs::create_directories(sys / "sr5");
  WriteLine(sys / "sr5" / "dev", "11:5");

  const std::vector<RealDriveInfo> drives = RealDriveScanner::Scan(sys.string(), "/dev");
  ASSERT_EQ(drives.size(), 2u);
  // Order follows the number, not the text: comparing strings would put sr10 before sr2.
  EXPECT_EQ(drives[0].sDevicePath, "/dev/sr2");
  EXPECT_EQ(drives[0].rdev, makedev(11, 2));
  EXPECT_EQ(drives[0].address.PortNumber, 1);
  EXPECT_EQ(drives[0].address.TargetId, 2);
  EXPECT_EQ(drives[0].sProduct, "DVDRAM GH24NSD1");
  EXPECT_EQ(drives[1].sDevicePath, "/dev/sr10");
  EXPECT_TRUE(RealDriveScanner::Scan(root.File("nowhere")).empty());
}

// Virtual drives sit on the port after the highest real one: with ports 0 and 4 that is 5. The
// adapter count is 6 because it runs from 0 to 5 and includes the unused ports between.
TEST(RealDrivePath, RealDrivesComeFirstAndVirtualOnesOnTheNextAdapter) {
  RealDriveInfo first, second;
  first.address.PortNumber = 0;
  second.address.PortNumber = 4;
  second.address.TargetId = 1;
  DriveRegistry registry({first, second});
  EXPECT_EQ(registry.VirtualPort(), 5);
  EXPECT_EQ(registry.AdapterCount(), 6);
  std::vector<DriveSlot> slots = registry.All();
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].cLetter, 'B');
  EXPECT_EQ(slots[1].cLetter, 'C');
  EXPECT_EQ(registry.FindByAddress(4, 1, 0)->cLetter, 'C');
}

} // namespace
} // namespace trackfuse::cdrom
