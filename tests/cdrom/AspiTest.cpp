// The ASPI service, loaded as the component loads it, sees the drives this
// program attached: one set of drives per process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/wnaspi32.h"
#include "platform/common/Endian.h"
#include "platform/common/SharedLibrary.h"
#include "tests/cdrom/DiscFixture.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::aspi {
namespace {

using test::DiscFixture;

// Looks up both entry points by name in the shared library before each test, so the calls go
// through the exported C interface. The tests get a drive's address from the device control layer
// and use it here, which works only if both layers share one list of drives.
class Aspi : public ::testing::Test {
protected:
  void SetUp() override {
    void* library = OpenLibraryBesideThis("libtrackfuse-aspi.so");
    ASSERT_NE(library, nullptr) << dlerror();
    support_ = reinterpret_cast<GetASPI32SupportInfoFn>(dlsym(library, "GetASPI32SupportInfo"));
    send_ = reinterpret_cast<SendASPI32CommandFn>(dlsym(library, "SendASPI32Command"));
    ASSERT_TRUE(support_ && send_);
  }

  // The address structure serves as input and output buffer alike. The handle is needed just for
  // this query and is closed before the address is used.
  cdrom::SCSI_ADDRESS AddressOf(const DiscFixture& disc) {
    const cdrom::HANDLE handle = cdrom::CreateFileA(disc.DevicePath().c_str(), cdrom::GENERIC_READ,
                                                    cdrom::FILE_SHARE_READ, cdrom::OPEN_EXISTING);
    cdrom::SCSI_ADDRESS address;
    uint32_t cb = 0;
    EXPECT_EQ(cdrom::DeviceIoControl(handle, cdrom::IOCTL_SCSI_GET_ADDRESS, &address,
                                     sizeof address, &address, sizeof address, &cb, nullptr),
              1);
    cdrom::CloseHandle(handle);
    return address;
  }

  // Sends one command addressed to the drive and returns the request block by value, with the
  // status and sense data the service left in it. The CDB is copied into the block, so it must fit
  // CDBByte.
  SRB_ExecSCSICmd Exec(const cdrom::SCSI_ADDRESS& address, std::vector<uint8_t> cdb, uint8_t* pData,
                       uint32_t cbData) {
    SRB_ExecSCSICmd srb;
    srb.SRB_HaId = address.PortNumber;
    srb.SRB_Target = address.TargetId;
    srb.SRB_Lun = address.Lun;
    srb.SRB_Flags = SRB_DIR_IN;
    srb.SRB_BufPointer = pData;
    srb.SRB_BufLen = cbData;
    srb.SRB_CDBLen = static_cast<uint8_t>(cdb.size());
    std::memcpy(srb.CDBByte, cdb.data(), cdb.size());
    send_(&srb);
    return srb;
  }

  GetASPI32SupportInfoFn support_ = nullptr;
  SendASPI32CommandFn send_ = nullptr;
};

TEST_F(Aspi, FindsTheDriveAtItsAddress) {
  DiscFixture disc(100, test::SimpleCue({0}));
  const cdrom::SCSI_ADDRESS address = AddressOf(disc);
  const uint32_t lSupport = support_();
  // The second byte is the status and the lowest byte the number of adapters; ids count from 0, so
  // the port must be below that number.
  EXPECT_EQ(lSupport >> 8 & 0xFF, SS_COMP);
  ASSERT_GT(lSupport & 0xFF, address.PortNumber);

  SRB_HAInquiry inquiry;
  inquiry.SRB_HaId = address.PortNumber;
  EXPECT_EQ(send_(&inquiry), SS_COMP);
  EXPECT_EQ(inquiry.SRB_Status, SS_COMP);
  EXPECT_GT(inquiry.HA_Unique[3], address.TargetId);
  SRB_HAInquiry missing;
  // The adapter count is itself the first id that does not exist: with one adapter, id 1.
  missing.SRB_HaId = static_cast<uint8_t>(lSupport & 0xFF);
  EXPECT_EQ(send_(&missing), SS_INVALID_HA);

  SRB_GDEVBlock device;
  device.SRB_HaId = address.PortNumber;
  device.SRB_Target = address.TargetId;
  device.SRB_Lun = address.Lun;
  EXPECT_EQ(send_(&device), SS_COMP);
  EXPECT_EQ(device.SRB_DeviceType, DTYPE_CDROM);
  // Only the unit number changes, so the refusal can come from nothing else in the block.
  device.SRB_Lun = 1;
  EXPECT_EQ(send_(&device), SS_NO_DEVICE);

  SRB_GetDiskInfo disk;
  disk.SRB_HaId = address.PortNumber;
  disk.SRB_Target = address.TargetId;
  EXPECT_EQ(send_(&disk), SS_COMP);
  // The drive number counts from A as 0, so drive D would be 3.
  EXPECT_EQ('A' + disk.SRB_Int13HDriveInfo, disc.Letter());
}

TEST_F(Aspi, CommandsHaveCompletedWhenSendReturns) {
  DiscFixture disc(100, test::SimpleCue({0, 50}));
  const cdrom::SCSI_ADDRESS address = AddressOf(disc);
  uint8_t inquiry[76] = {};
  SRB_ExecSCSICmd srb = Exec(address, {0x12, 0, 0, 0, 76, 0}, inquiry, sizeof inquiry);
  EXPECT_EQ(srb.SRB_Status, SS_COMP);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 8), "TRKFUSE ");

  uint8_t toc[804] = {};
  // Bytes 7 and 8 hold the allocation length, 0x0324 = 804, the size of the buffer.
  srb = Exec(address, {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, toc, sizeof toc);
  EXPECT_EQ(srb.SRB_Status, SS_COMP);
  EXPECT_EQ(toc[3], 2);
  // Descriptors of 8 bytes follow a 4-byte header, so this is the address in the second one: track
  // 2 at sector 50.
  EXPECT_EQ(endian::GetBE32(toc + 4 + 8 + 4), 50u);

  test::Bytes sectors(4 * 2352);
  // Four sectors from 48 cross from track 1 into track 2 at sector 50.
  srb = Exec(address, {0xBE, 0, 0, 0, 0, 48, 0, 0, 4, 0xF8, 0, 0}, sectors.data(),
             static_cast<uint32_t>(sectors.size()));
  EXPECT_EQ(srb.SRB_Status, SS_COMP);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(test::MarkOf(&sectors[i * 2352]), 48 + i);

  ASSERT_TRUE(Drives::SetDiscPresent(disc.Letter(), false).Ok());
  srb = Exec(address, {0, 0, 0, 0, 0, 0}, nullptr, 0);
  EXPECT_EQ(srb.SRB_Status, SS_ERR);
  EXPECT_EQ(srb.SRB_TargStat, STATUS_CHKCOND);
  // The sense data arrives with the failed command, without a request of its own: key 2 is not
  // ready, code 0x3A medium not present.
  EXPECT_EQ(srb.SenseArea[2] & 0x0F, 2);
  EXPECT_EQ(srb.SenseArea[12], 0x3A);
}

TEST_F(Aspi, RequestsItCannotCarryOutAreRefused) {
  DiscFixture disc(100, test::SimpleCue({0}));
  cdrom::SCSI_ADDRESS address = AddressOf(disc);
  SRB_ExecSCSICmd srb = Exec(address, {0, 0, 0, 0, 0, 0}, nullptr, 0);
  // Reuses a block that already holds a valid address and command, leaving the flags as the
  // difference.
  srb.SRB_Flags = SRB_EVENT_NOTIFY | SRB_DIR_IN;
  send_(&srb);
  EXPECT_EQ(srb.SRB_Status, SS_INVALID_SRB);
  srb = Exec(address, {0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0xF8, 0, 0}, nullptr, 2352);
  EXPECT_EQ(srb.SRB_Status, SS_INVALID_SRB);
  address.TargetId = 31;
  srb = Exec(address, {0, 0, 0, 0, 0, 0}, nullptr, 0);
  EXPECT_EQ(srb.SRB_Status, SS_NO_DEVICE);
  SRB_Header unknown;
  unknown.SRB_Cmd = 0x55;
  EXPECT_EQ(send_(&unknown), SS_INVALID_CMD);
}

// The posting routine gets no context besides the request, so its result goes through a global
// that the test resets first.
int gPosted = 0;
void Posted(SRB_ExecSCSICmd* srb) { gPosted = srb->SRB_Status; }

TEST_F(Aspi, APostingRoutineHearsOfTheFinishedRequest) {
  DiscFixture disc(100, test::SimpleCue({0}));
  const cdrom::SCSI_ADDRESS address = AddressOf(disc);
  SRB_ExecSCSICmd srb;
  srb.SRB_HaId = address.PortNumber;
  srb.SRB_Target = address.TargetId;
  srb.SRB_Flags = SRB_DIR_IN | SRB_POSTING;
  srb.SRB_PostProc = reinterpret_cast<void*>(&Posted);
  srb.SRB_CDBLen = 6;
  gPosted = 0;
  send_(&srb);
  // Read straight after the send without waiting, so the routine must have run by the time the
  // call returns.
  EXPECT_EQ(gPosted, SS_COMP);
}

} // namespace
} // namespace trackfuse::aspi
