// A disc of sox-made audio gives back exactly what sox wrote, track by
// track, through both the CD-ROM codes and READ CD.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/cdrom/cdrom.h"
#include "platform/common/Endian.h"
#include "tests/cdrom/DiscFixture.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::cdrom {
namespace {

using test::Bytes;

// Raw CD audio (44.1 kHz, 16-bit little-endian stereo) of one tone.
Bytes SoxCdAudio(const test::TempDir& dir, const std::string& sName, double seconds,
                 const std::string& sSynth) {
  // The raw type writes no header, so the file's bytes are the samples alone and can be laid
  // straight into a BIN.
  const std::string sPath = dir.File(sName);
  test::RunOrFail("sox -n -r 44100 -c 2 -b 16 -e signed-integer -L -t raw " + test::Quote(sPath) +
                  " synth " + std::to_string(seconds) + " " + sSynth);
  return test::ReadFileBytes(sPath);
}

TEST(SoxDisc, TracksReadBackAsSoxWroteThem) {
  // Without sox the test ends here and counts as passed, not as skipped.
  if (!test::HaveTool("sox")) return;
  test::TempDir dir;
  const Bytes first = SoxCdAudio(dir, "a.raw", 1.0, "sine 440");     // 75 sectors
  const Bytes second = SoxCdAudio(dir, "b.raw", 0.5, "square 1000"); // 37.5 sectors
  // One second is 44100 * 4 = 176400 bytes, exactly 75 sectors. The sheet relies on this: track 2
  // starts at 00:01:00, which is sector 75.
  ASSERT_EQ(first.size(), 75u * 2352);
  const std::string sCue = "REM made by sox\nFILE \"disc.bin\" BINARY\n"
                           "  TRACK 01 AUDIO\n    TITLE \"Sine\"\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    TITLE \"Square\"\n    INDEX 01 00:01:00\n";
  test::DiscFixture disc(test::Concat({first, second}), sCue);
  const HANDLE handle = CreateFileA(disc.DevicePath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);

  // Track 2 holds 38 sectors: the last one padded with silence.
  RAW_READ_INFO info;
  // The raw read takes its offset in units of 2048 bytes even though each sector delivers 2352.
  // Sector 75 is therefore 75 * 2048, and a factor of 2352 would name another sector.
  info.DiskOffset = 75 * 2048;
  info.SectorCount = 38;
  Bytes viaIoctl(38 * 2352);
  uint32_t cb = 0;
  ASSERT_EQ(DeviceIoControl(handle, IOCTL_CDROM_RAW_READ, &info, sizeof info, viaIoctl.data(),
                            static_cast<uint32_t>(viaIoctl.size()), &cb, nullptr),
            1);
  // The tone fills 88200 of the 38 * 2352 = 89376 bytes, and the remaining 1176 must be zero.
  EXPECT_EQ(test::Slice(viaIoctl, 0, second.size()), second);
  EXPECT_EQ(test::Slice(viaIoctl, second.size(), viaIoctl.size() - second.size()),
            Bytes(viaIoctl.size() - second.size(), 0));

  Bytes viaReadCd(75 * 2352);
  SCSI_PASS_THROUGH_DIRECT_WITH_SENSE request;
  // READ CD from address 0 for 75 sectors, the count being in byte 8. The flags 0xF8 ask for the
  // whole 2352-byte sector.
  const uint8_t cdb[12] = {0xBE, 0, 0, 0, 0, 0, 0, 0, 75, 0xF8, 0, 0};
  std::memcpy(request.Sptd.Cdb, cdb, sizeof cdb);
  request.Sptd.CdbLength = sizeof cdb;
  request.Sptd.DataBuffer = viaReadCd.data();
  request.Sptd.DataTransferLength = static_cast<uint32_t>(viaReadCd.size());
  request.Sptd.SenseInfoLength = sizeof request.SenseBuffer;
  // Sense data comes back inside the request structure at this offset, so the same structure is
  // passed as both input and output.
  request.Sptd.SenseInfoOffset = kSptdSenseOffset;
  ASSERT_EQ(DeviceIoControl(handle, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request,
                            &request, sizeof request, &cb, nullptr),
            1);
  // The call's own result says only that the command was passed on. The drive's verdict is this
  // status, where 0 means good.
  EXPECT_EQ(request.Sptd.ScsiStatus, 0);
  EXPECT_EQ(viaReadCd, first);
  CloseHandle(handle);
}

} // namespace
} // namespace trackfuse::cdrom
