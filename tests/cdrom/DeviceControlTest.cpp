// A virtual drive through the device control calls the CD classes use:
// drive types, handles, the CD-ROM codes and SCSI pass-through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/cdrom/cdrom.h"
#include "platform/common/Endian.h"
#include "tests/cdrom/DiscFixture.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::cdrom {
namespace {

using test::Bytes;
using test::DiscFixture;
using test::MarkOf;

// Three tracks: 0-99, a pregap of 1 second (75 silent sectors) before the
// second at file sector 100, the third at file sector 250; 400 in the file.
const std::string kCue = "FILE \"disc.bin\" BINARY\n"
                         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    PREGAP 00:01:00\n    INDEX 01 00:01:25\n"
                         "  TRACK 03 AUDIO\n    INDEX 01 00:03:25\n";
// On the disc: track 1 at 0, silence 100-174, track 2 at 175, track 3 at
// 325, lead-out at 475.

class OpenDrive {
public:
  // Access defaults to read and write because SCSI pass-through is refused on a read-only handle;
  // the tests of the plain CD-ROM codes pass GENERIC_READ.
  explicit OpenDrive(const DiscFixture& disc, uint32_t dwAccess = GENERIC_READ | GENERIC_WRITE)
      : handle_(CreateFileA(disc.DevicePath().c_str(), dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            OPEN_EXISTING)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << GetLastError();
  }
  ~OpenDrive() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE Get() const { return handle_; }

  // Turns the call's 1 or 0 into a bool. The byte count is set even on failure, and callers that
  // don't need it leave the pointer out.
  bool Control(uint32_t code, void* pIn, uint32_t cbIn, void* pOut, uint32_t cbOut,
               uint32_t* pcbReturned = nullptr) {
    uint32_t cb = 0;
    const bool bOk = DeviceIoControl(handle_, code, pIn, cbIn, pOut, cbOut, &cb, nullptr) == 1;
    if (pcbReturned) *pcbReturned = cb;
    return bOk;
  }

  // What a pass-through request left behind. bCallOk tells whether the call was carried out,
  // status how the drive answered the command, so a refused command can still have bCallOk true.
  // The 0xFF default differs from the good and check-condition values the tests look for.
  struct Outcome {
    bool bCallOk = false;
    uint8_t status = 0xFF;
    uint32_t cbTransferred = 0;
    uint8_t senseKey = 0, asc = 0, ascq = 0;
    uint32_t lInformation = 0;
  };
  // Sends one CDB with the record and its sense buffer as a single block, used for input and
  // output, then copies the results out. All commands go as data-in, even those that transfer
  // nothing.
  Outcome Scsi(std::vector<uint8_t> cdb, uint8_t* pData = nullptr, uint32_t cbData = 0) {
    SCSI_PASS_THROUGH_DIRECT_WITH_SENSE request;
    request.Sptd.CdbLength = static_cast<uint8_t>(cdb.size());
    std::memcpy(request.Sptd.Cdb, cdb.data(), cdb.size());
    request.Sptd.SenseInfoLength = sizeof request.SenseBuffer;
    // The offset is counted from the start of the record, which is why the output size must cover
    // the sense buffer too.
    request.Sptd.SenseInfoOffset = kSptdSenseOffset;
    request.Sptd.DataIn = SCSI_IOCTL_DATA_IN;
    request.Sptd.DataBuffer = pData;
    request.Sptd.DataTransferLength = cbData;
    request.Sptd.TimeOutValue = 5;
    Outcome outcome;
    outcome.bCallOk =
        Control(IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request, sizeof request);
    outcome.status = request.Sptd.ScsiStatus;
    // The field goes in as the buffer size and comes back as the number of bytes transferred.
    outcome.cbTransferred = request.Sptd.DataTransferLength;
    // The last byte read is number 13, so shorter sense data is left out and the sense fields stay
    // 0.
    if (request.Sptd.SenseInfoLength >= 14) {
      outcome.senseKey = request.SenseBuffer[2] & 0x0F;
      outcome.asc = request.SenseBuffer[12];
      outcome.ascq = request.SenseBuffer[13];
      outcome.lInformation = endian::GetBE32(&request.SenseBuffer[3]);
    }
    return outcome;
  }

private:
  HANDLE handle_;
};

// Builds a READ CD command: a big-endian address in bytes 2 to 5 and a 24-bit sector count in
// bytes 6 to 8. A count of 6 gives 0, 0, 6. 0xF8 in byte 9 asks for whole 2352-byte sectors.
std::vector<uint8_t> ReadCdCdb(int32_t lLBA, uint32_t lCount) {
  std::vector<uint8_t> cdb(12);
  cdb[0] = 0xBE;
  endian::PutBE32(&cdb[2], static_cast<uint32_t>(lLBA));
  cdb[6] = static_cast<uint8_t>(lCount >> 16);
  endian::PutBE16(&cdb[7], static_cast<uint16_t>(lCount));
  cdb[9] = 0xF8;
  return cdb;
}

// The allocation length 0x0324 is 804 bytes: a 4-byte header and 100 descriptors of 8, enough for
// 99 tracks and the lead-out. nFromTrack picks the first track to list, and 0xAA the lead-out
// alone.
std::vector<uint8_t> ReadTocCdb(bool bMsf, uint8_t nFromTrack = 0) {
  return {0x43, static_cast<uint8_t>(bMsf ? 0x02 : 0), 0, 0, 0, 0, nFromTrack, 0x03, 0x24, 0};
}

// What a disc sector should hold: the marked file sector, or silence (-1).
std::vector<int64_t> Marks(const Bytes& data) {
  std::vector<int64_t> marks;
  // A tail shorter than a sector is ignored, so the number of marks also shows how many full
  // sectors the buffer holds.
  for (size_t i = 0; i + 2352 <= data.size(); i += 2352)
    marks.push_back(MarkOf(&data[i]));
  return marks;
}

TEST(DeviceControl, DriveTypesAndOpening) {
  DiscFixture disc(400, kCue);
  const std::string sRoot = std::string(1, disc.Letter()) + ":";
  EXPECT_EQ(GetDriveTypeA(sRoot.c_str()), DRIVE_CDROM);
  EXPECT_EQ(GetDriveTypeA((sRoot + "\\").c_str()), DRIVE_CDROM);
  EXPECT_EQ(GetDriveTypeA("A:"), DRIVE_NO_ROOT_DIR); // never a drive
  EXPECT_EQ(GetDriveTypeA("nonsense"), DRIVE_UNKNOWN);

  // A well-formed device path whose letter has no drive fails as not found.
  EXPECT_EQ(CreateFileA("\\\\.\\A:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A letter without the device prefix is not accepted as a path to open.
  EXPECT_EQ(CreateFileA("D:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // A number that no open call gave out must be refused.
  EXPECT_EQ(DeviceIoControl(12345, IOCTL_DISK_LOAD_MEDIA, nullptr, 0, nullptr, 0, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(DeviceControl, ReadTocGivesMsfAddresses) {
  DiscFixture disc(400, kCue);
  OpenDrive drive(disc, GENERIC_READ);
  CDROM_TOC toc;
  uint32_t cb = 0;
  ASSERT_TRUE(drive.Control(IOCTL_CDROM_READ_TOC, nullptr, 0, &toc, sizeof toc, &cb));
  // Three tracks and the lead-out make four descriptors of 8 bytes after the 4-byte header, 36 in
  // all. The Length field leaves out its own two bytes and so says 34.
  EXPECT_EQ(cb, 4u + 8 * 4);
  EXPECT_EQ(endian::GetBE16(toc.Length), 2 + 8 * 4);
  EXPECT_EQ(toc.FirstTrack, 1);
  EXPECT_EQ(toc.LastTrack, 3);
  const int32_t starts[] = {0, 175, 325, 475};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TRACK_DATA& data = toc.TrackData[i];
    // The lead-out follows the last track as a descriptor numbered 0xAA.
    EXPECT_EQ(data.TrackNumber, i < 3 ? i + 1 : 0xAA);
    EXPECT_EQ(data.Adr, 1);
    EXPECT_EQ(data.Control, 0);
    // MSF addresses start two seconds, or 150 frames, before sector 0: track 2 at 175 becomes
    // frame 325, which is 00:04:25.
    const int32_t lFrames = starts[i] + 150;
    EXPECT_EQ(data.Address[1], lFrames / 4500);
    EXPECT_EQ(data.Address[2], lFrames / 75 % 60);
    EXPECT_EQ(data.Address[3], lFrames % 75);
  }
}

TEST(DeviceControl, RawReadAcrossTrackEdgesAndThePregap) {
  DiscFixture disc(400, kCue);
  OpenDrive drive(disc, GENERIC_READ);
  auto rawRead = [&](int32_t lLBA, uint32_t lCount, Bytes& out) {
    RAW_READ_INFO info;
    // The offset counts 2048 bytes per sector even though 2352 come back for each, so sector 98 is
    // asked for at 98 * 2048.
    info.DiskOffset = static_cast<int64_t>(lLBA) * 2048;
    info.SectorCount = lCount;
    info.TrackMode = CDDA;
    // Refilled before each read, so data left from an earlier read cannot pass for a new result.
    out.assign(lCount * 2352, 0xEE);
    return drive.Control(IOCTL_CDROM_RAW_READ, &info, sizeof info, out.data(),
                         static_cast<uint32_t>(out.size()));
  };
  Bytes data;
  // Sectors 98 and 99 end track 1; 100 and 101 lie in the pregap, which the image file does not
  // hold.
  ASSERT_TRUE(rawRead(98, 4, data));
  EXPECT_EQ(Marks(data), (std::vector<int64_t>{98, 99, -1, -1}));
  // The pregap ends at 174, and disc sector 175 is file sector 100: from here on the file runs 75
  // behind the disc.
  ASSERT_TRUE(rawRead(173, 4, data));
  EXPECT_EQ(Marks(data), (std::vector<int64_t>{-1, -1, 100, 101}));
  ASSERT_TRUE(rawRead(323, 4, data));
  EXPECT_EQ(Marks(data), (std::vector<int64_t>{248, 249, 250, 251}));
  // Ends on sector 474, the last before the lead-out. Starting one later would need sector 475.
  ASSERT_TRUE(rawRead(471, 4, data));
  EXPECT_EQ(Marks(data), (std::vector<int64_t>{396, 397, 398, 399}));
  // Past the lead-out, and a buffer too small for the sectors asked for.
  EXPECT_FALSE(rawRead(472, 4, data));
  EXPECT_EQ(GetLastError(), ERROR_SECTOR_NOT_FOUND);
  RAW_READ_INFO info;
  // Two sectors need 4704 bytes, twice what the buffer has.
  info.SectorCount = 2;
  uint8_t small[2352];
  EXPECT_FALSE(drive.Control(IOCTL_CDROM_RAW_READ, &info, sizeof info, small, sizeof small));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The buffer is still too small, so the mode must be checked before the size for this error to
  // be the one reported.
  info.TrackMode = YellowMode2;
  EXPECT_FALSE(drive.Control(IOCTL_CDROM_RAW_READ, &info, sizeof info, small, sizeof small));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(DeviceControl, EjectLoadAndTheGeometryOfAReadyDrive) {
  DiscFixture disc(400, kCue);
  OpenDrive drive(disc, GENERIC_READ);
  DISK_GEOMETRY geometry;
  ASSERT_TRUE(drive.Control(IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry));
  EXPECT_EQ(geometry.BytesPerSector, 2048u);
  EXPECT_EQ(geometry.Cylinders, 1); // 475 sectors in cylinders of 2048

  // The handle stays open through eject and load. With the tray open both queries fail as not
  // ready, and after loading the same handle reads the table of contents again.
  ASSERT_TRUE(drive.Control(IOCTL_DISK_EJECT_MEDIA, nullptr, 0, nullptr, 0));
  EXPECT_FALSE(
      drive.Control(IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  CDROM_TOC toc;
  EXPECT_FALSE(drive.Control(IOCTL_CDROM_READ_TOC, nullptr, 0, &toc, sizeof toc));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  ASSERT_TRUE(drive.Control(IOCTL_DISK_LOAD_MEDIA, nullptr, 0, nullptr, 0));
  EXPECT_TRUE(drive.Control(IOCTL_CDROM_READ_TOC, nullptr, 0, &toc, sizeof toc));
  // An unknown code is tried with the disc loaded, so the error cannot be the one for a drive that
  // is not ready.
  EXPECT_FALSE(drive.Control(0x12345678, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
}

TEST(DeviceControl, ScsiAddressIsOnePerDrive) {
  DiscFixture first(100, test::SimpleCue({0}));
  DiscFixture second(100, test::SimpleCue({0}));
  SCSI_ADDRESS a, b;
  // Both drives must be attached at the same time: they share a port, and the target id is what
  // tells them apart.
  OpenDrive driveA(first, GENERIC_READ), driveB(second, GENERIC_READ);
  ASSERT_TRUE(driveA.Control(IOCTL_SCSI_GET_ADDRESS, &a, sizeof a, &a, sizeof a));
  ASSERT_TRUE(driveB.Control(IOCTL_SCSI_GET_ADDRESS, &b, sizeof b, &b, sizeof b));
  EXPECT_EQ(a.Length, 8u);
  EXPECT_EQ(a.PortNumber, b.PortNumber);
  EXPECT_NE(a.TargetId, b.TargetId);
}

TEST(DeviceControl, PassThroughNeedsReadAndWriteAccess) {
  DiscFixture disc(100, test::SimpleCue({0}));
  // Opening for reading succeeds; it is the pass-through call that is denied, before any SCSI
  // status exists.
  OpenDrive readOnly(disc, GENERIC_READ);
  EXPECT_FALSE(readOnly.Scsi({0, 0, 0, 0, 0, 0}).bCallOk);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A device that may only be read cannot be opened for writing at all.
  ASSERT_TRUE(Drives::SetReadOnlyDevice(disc.Letter(), true).Ok());
  EXPECT_EQ(CreateFileA(disc.DevicePath().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                        OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(DeviceControl, InquiryAndTestUnitReady) {
  DiscFixture disc(100, test::SimpleCue({0}));
  OpenDrive drive(disc);
  uint8_t inquiry[76];
  // A filler other than 0 shows where the reply stops.
  std::memset(inquiry, 0xEE, sizeof inquiry);
  const auto outcome = drive.Scsi({0x12, 0, 0, 0, 76, 0}, inquiry, sizeof inquiry);
  ASSERT_TRUE(outcome.bCallOk);
  EXPECT_EQ(outcome.status, 0);
  // 76 bytes were allowed but the drive has only 36, and the transfer length must say so.
  EXPECT_EQ(outcome.cbTransferred, 36u);
  EXPECT_EQ(inquiry[0], 0x05); // CD/DVD device
  // Three fixed fields padded with spaces: 8 characters of vendor, 16 of product and 4 of
  // revision.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 28), "TRKFUSE Virtual CD-ROM  1.00");
  EXPECT_EQ(inquiry[36], 0xEE); // nothing past what was sent

  EXPECT_EQ(drive.Scsi({0, 0, 0, 0, 0, 0}).status, 0);
  // A command the drive does not support gives a check condition with key 5, illegal request, and
  // code 0x20, invalid command.
  const auto bad = drive.Scsi({0xA8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.senseKey, 5);
  EXPECT_EQ(bad.asc, 0x20);
}

TEST(DeviceControl, ReadTocInLbaAndMsf) {
  DiscFixture disc(400, kCue);
  OpenDrive drive(disc);
  uint8_t reply[804] = {};
  auto outcome = drive.Scsi(ReadTocCdb(false), reply, sizeof reply);
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.cbTransferred, 36u);
  EXPECT_EQ(reply[3], 3);
  const int32_t starts[] = {0, 175, 325, 475};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(endian::GetBE32(reply + 4 + 8 * k + 4), static_cast<uint32_t>(starts[k])) << k;
  EXPECT_EQ(reply[4 + 8 * 3 + 2], 0xAA);

  outcome = drive.Scsi(ReadTocCdb(true), reply, sizeof reply);
  ASSERT_EQ(outcome.status, 0);
  // Track 2 at LBA 175: 00:04:25.
  EXPECT_EQ(reply[12 + 5], 0);
  EXPECT_EQ(reply[12 + 6], 4);
  EXPECT_EQ(reply[12 + 7], 25);

  // From track 3 on; only the lead-out; a track the disc does not have.
  outcome = drive.Scsi(ReadTocCdb(false, 3), reply, sizeof reply);
  // Track 3 and the lead-out remain, two descriptors after the header.
  EXPECT_EQ(outcome.cbTransferred, 4u + 16);
  EXPECT_EQ(reply[6], 3);
  outcome = drive.Scsi(ReadTocCdb(false, 0xAA), reply, sizeof reply);
  EXPECT_EQ(outcome.cbTransferred, 4u + 8);
  // 4 is the first number past the last track, and code 0x24 reports an invalid field in the CDB.
  EXPECT_EQ(drive.Scsi(ReadTocCdb(false, 4), reply, sizeof reply).asc, 0x24);
  // An allocation length shorter than the reply.
  std::vector<uint8_t> cdb = ReadTocCdb(false);
  // 12 bytes are the header and one descriptor. The data buffer keeps its full size, so it is the
  // length in the CDB that cuts the reply.
  cdb[7] = 0;
  cdb[8] = 12;
  EXPECT_EQ(drive.Scsi(cdb, reply, sizeof reply).cbTransferred, 12u);
}

TEST(DeviceControl, ReadCdAcrossTrackEdges) {
  DiscFixture disc(400, kCue);
  OpenDrive drive(disc);
  Bytes data(6 * 2352);
  // Three sectors of track 1, then the first three of the pregap, in one transfer.
  auto outcome = drive.Scsi(ReadCdCdb(97, 6), data.data(), static_cast<uint32_t>(data.size()));
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.cbTransferred, data.size());
  EXPECT_EQ(Marks(data), (std::vector<int64_t>{97, 98, 99, -1, -1, -1}));
  // Disc sector 322 is file sector 247; the read runs on into track 3, which starts at 325 on the
  // disc and 250 in the file.
  outcome = drive.Scsi(ReadCdCdb(322, 6), data.data(), static_cast<uint32_t>(data.size()));
  EXPECT_EQ(Marks(data), (std::vector<int64_t>{247, 248, 249, 250, 251, 252}));
  // The last sectors, and one past them.
  outcome = drive.Scsi(ReadCdCdb(472, 3), data.data(), static_cast<uint32_t>(data.size()));
  // 472 + 3 = 475 ends exactly at the lead-out, so the read is allowed. One more sector is out of
  // range, code 0x21.
  EXPECT_EQ(outcome.status, 0);
  outcome = drive.Scsi(ReadCdCdb(472, 4), data.data(), static_cast<uint32_t>(data.size()));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.senseKey, 5);
  EXPECT_EQ(outcome.asc, 0x21);
  // More sectors than the buffer holds: nothing is written.
  Bytes small(2352, 0xEE);
  outcome = drive.Scsi(ReadCdCdb(0, 2), small.data(), static_cast<uint32_t>(small.size()));
  EXPECT_EQ(outcome.asc, 0x24);
  // The filler must survive whole: the first sector would have fitted, but the command is refused
  // before any data is copied.
  EXPECT_EQ(small, Bytes(2352, 0xEE));
}

TEST(DeviceControl, NoDiscAndAnOpenTrayAnswerMediumNotPresent) {
  DiscFixture disc(100, test::SimpleCue({0}));
  OpenDrive drive(disc);
  uint8_t reply[804];
  ASSERT_TRUE(Drives::SetDiscPresent(disc.Letter(), false).Ok());
  // The buffer is smaller than the one sector READ CD asks for, so a missing disc has to be
  // reported before the size is checked.
  for (const auto& cdb :
       {std::vector<uint8_t>{0, 0, 0, 0, 0, 0}, ReadTocCdb(false), ReadCdCdb(0, 1)}) {
    const auto outcome = drive.Scsi(cdb, reply, sizeof reply);
    // The call succeeds because the drive did answer; the failure is in the status and sense data.
    EXPECT_TRUE(outcome.bCallOk);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.senseKey, 2);
    EXPECT_EQ(outcome.asc, 0x3A);
    // The qualifier tells the two cases apart: 1 for no disc with the tray closed, 2 for an open
    // tray.
    EXPECT_EQ(outcome.ascq, 0x01);
  }
  ASSERT_TRUE(Drives::SetDiscPresent(disc.Letter(), true).Ok());
  EXPECT_EQ(drive.Scsi({0, 0, 0, 0, 0, 0}).status, 0);
  // START STOP UNIT: eject opens the tray, load closes it.
  EXPECT_EQ(drive.Scsi({0x1B, 0, 0, 0, 2, 0}).status, 0);
  EXPECT_EQ(drive.Scsi({0, 0, 0, 0, 0, 0}).ascq, 0x02);
  // Bit 1 of byte 4 asks for the tray to move and bit 0 gives the direction, so 2 ejects and 3
  // loads.
  EXPECT_EQ(drive.Scsi({0x1B, 0, 0, 0, 3, 0}).status, 0);
  EXPECT_EQ(drive.Scsi({0, 0, 0, 0, 0, 0}).status, 0);
}

TEST(DeviceControl, AReadErrorNamesTheFailingSector) {
  DiscFixture disc(100, test::SimpleCue({0}));
  OpenDrive drive(disc);
  // Three sectors from 42 on fail: 42, 43 and 44.
  ASSERT_TRUE(Drives::SetFailingSectors(disc.Letter(), 42, 3).Ok());
  Bytes data(8 * 2352);
  const auto outcome =
      drive.Scsi(ReadCdCdb(40, 8), data.data(), static_cast<uint32_t>(data.size()));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.senseKey, 3);
  EXPECT_EQ(outcome.asc, 0x11);
  // The information field names the first bad sector, and the two good ones before it, 40 and 41,
  // still count as transferred.
  EXPECT_EQ(outcome.lInformation, 42u);
  EXPECT_EQ(outcome.cbTransferred, 2u * 2352);
  // Sector 45 is the first after the failing range, so this checks its upper end.
  EXPECT_EQ(drive.Scsi(ReadCdCdb(45, 8), data.data(), static_cast<uint32_t>(data.size())).status,
            0);

  RAW_READ_INFO info;
  // 44 is the last failing sector. The same request succeeds once the range is cleared, which
  // shows that nothing else in it was wrong.
  info.DiskOffset = 44 * 2048;
  info.SectorCount = 1;
  EXPECT_FALSE(drive.Control(IOCTL_CDROM_RAW_READ, &info, sizeof info, data.data(), 2352));
  EXPECT_EQ(GetLastError(), ERROR_CRC);
  ASSERT_TRUE(Drives::ClearFailingSectors(disc.Letter()).Ok());
  EXPECT_TRUE(drive.Control(IOCTL_CDROM_RAW_READ, &info, sizeof info, data.data(), 2352));
}

TEST(DeviceControl, PassThroughRecordsAreChecked) {
  DiscFixture disc(100, test::SimpleCue({0}));
  OpenDrive drive(disc);
  SCSI_PASS_THROUGH_DIRECT_WITH_SENSE request;
  request.Sptd.CdbLength = 6;
  request.Sptd.SenseInfoLength = 16;
  request.Sptd.SenseInfoOffset = kSptdSenseOffset;
  // The sense buffer would lie past the output buffer.
  EXPECT_FALSE(drive.Control(IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request,
                             sizeof request.Sptd));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  request.Sptd.Length = 44; // the 32-bit record's length
  EXPECT_FALSE(drive.Control(IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request,
                             sizeof request));
  // The right length goes back in, so that the missing data buffer is what the next call is
  // refused for.
  request.Sptd.Length = sizeof request.Sptd;
  request.Sptd.DataTransferLength = 100; // but no buffer
  EXPECT_FALSE(drive.Control(IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request,
                             sizeof request));
}

// A missing disc in one drive must not hide the other: the empty drive stays in the list, and the
// full one is read through its own letter.
TEST(DeviceControl, TheDiscIsInTheSecondDrive) {
  DiscFixture empty(100, test::SimpleCue({0}));
  DiscFixture full(400, kCue);
  ASSERT_TRUE(Drives::SetDiscPresent(empty.Letter(), false).Ok());
  DiscContents contents;
  EXPECT_EQ(Drives::ReadContents(empty.Letter(), contents).lCode, DriveResult::kNoDisc);
  ASSERT_TRUE(Drives::ReadContents(full.Letter(), contents).Ok());
  EXPECT_EQ(contents.Tracks.size(), 3u);
  bool bSawEmpty = false, bSawFull = false;
  // Matches are collected over the whole list, so neither the order nor other drives present
  // matter.
  for (const DriveEntry& entry : Drives::List()) {
    bSawEmpty |= entry.cLetter == empty.Letter();
    // A virtual drive gives the path of its cue sheet as its device.
    bSawFull |= entry.cLetter == full.Letter() && entry.bVirtual &&
                entry.sDevice == full.Dir().File("disc.cue");
  }
  EXPECT_TRUE(bSawEmpty && bSawFull);
}

TEST(DeviceControl, HandlesClosedByCloseAreForgotten) {
  DiscFixture disc(100, test::SimpleCue({0}));
  const HANDLE handle =
      CreateFileA(disc.DevicePath().c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // Handles are file descriptors here, so plain close() can end one without CloseHandle hearing of
  // it.
  ASSERT_GE(handle, 0);
  ::close(handle);
  // A file that takes the same number is not the drive.
  const int fd = ::dup(STDERR_FILENO);
  // dup() returns the lowest free number, the one just closed, so the handle number alone cannot
  // prove that it belongs to a drive.
  ASSERT_EQ(fd, handle);
  EXPECT_EQ(DeviceIoControl(fd, IOCTL_DISK_LOAD_MEDIA, nullptr, 0, nullptr, 0, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  ::close(fd);
  // A handle of a drive that was taken away is not ready.
  char cLetter = 0;
  {
    DiscFixture gone(100, test::SimpleCue({0}));
    cLetter = gone.Letter();
    const HANDLE stale =
        CreateFileA(gone.DevicePath().c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_GE(stale, 0);
    // Detached while the handle is open. The number is still known, so the error is not ready
    // rather than invalid handle, and CloseHandle still succeeds.
    ASSERT_TRUE(Drives::DetachImage(cLetter).Ok());
    EXPECT_EQ(
        DeviceIoControl(stale, IOCTL_DISK_LOAD_MEDIA, nullptr, 0, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    EXPECT_EQ(CloseHandle(stale), 1);
  }
}

} // namespace
} // namespace trackfuse::cdrom
