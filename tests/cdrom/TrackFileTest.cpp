// The 44-byte track files of a disc, and the serial that names the disc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/common/Endian.h"
#include "tests/cdrom/DiscFixture.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::DiscFixture;

// Track 2 starts at 01:00:10, which is 60 * 75 + 10 = sector 4510. The tests below count on that
// number.
const std::string kCue = "FILE \"disc.bin\" BINARY\n"
                         "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                         "TRACK 02 AUDIO\nINDEX 01 01:00:10\n";

// Checks the layout byte by byte from a track made by hand, with no drive involved. The numbers
// are little-endian.
TEST(TrackFile, HoldsTheTrackAndItsDisc) {
  DiscTrack track;
  track.nNumber = 2;
  track.lStartLBA = 4510;
  track.lSectors = 7000;
  const std::vector<uint8_t> bytes = TrackFileBytes(track, 0x12345678);
  ASSERT_EQ(bytes.size(), 44u);
  using namespace endian;
  EXPECT_TRUE(IsFourCC(&bytes[0], "RIFF"));
  // A RIFF size leaves out the eight bytes of its own tag and size field: 44 - 8 = 36.
  EXPECT_EQ(GetLE32(&bytes[4]), 36u);
  EXPECT_TRUE(IsFourCC(&bytes[8], "CDDA"));
  EXPECT_TRUE(IsFourCC(&bytes[12], "fmt "));
  // The chunk's data runs from offset 20 to the end: 44 - 20 = 24.
  EXPECT_EQ(GetLE32(&bytes[16]), 24u);
  EXPECT_EQ(GetLE16(&bytes[20]), 1);
  EXPECT_EQ(GetLE16(&bytes[22]), 2);
  EXPECT_EQ(GetLE32(&bytes[24]), 0x12345678u);
  EXPECT_EQ(GetLE32(&bytes[28]), 4510u);
  EXPECT_EQ(GetLE32(&bytes[32]), 7000u);
  // Start 4510 + 150 = 4660 frames: 01:02:10; length 7000: 01:33:25.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 36, bytes.end()),
            (std::vector<uint8_t>{10, 2, 1, 0, 25, 33, 1, 0}));
}

// Writes the files of an attached disc, then rebuilds the second one from the contents the drive
// reports and compares all its bytes.
TEST(TrackFile, WritesOneFilePerAudioTrack) {
  DiscFixture disc(6000, kCue);
  test::TempDir folder;
  std::vector<std::string> written;
  ASSERT_TRUE(Drives::WriteTrackFiles(disc.Letter(), folder.Path(), &written).Ok());
  EXPECT_EQ(written, (std::vector<std::string>{"Track01.cda", "Track02.cda"}));
  DiscContents contents;
  ASSERT_TRUE(Drives::ReadContents(disc.Letter(), contents).Ok());
  // The list counts from 0, so entry 1 is track 2.
  EXPECT_EQ(contents.Tracks[1].lStartLBA, 4510);
  // The last track runs up to the lead-out, here the end of the 6000-sector BIN, and so has 1490
  // sectors.
  EXPECT_EQ(contents.Tracks[1].lSectors, 6000 - 4510);
  EXPECT_EQ(contents.lSerial, DiscSerial(contents.Tracks, contents.lLeadOutLBA));
  const std::vector<uint8_t> bytes = test::ReadFileBytes(folder.File("Track02.cda"));
  EXPECT_EQ(bytes, TrackFileBytes(contents.Tracks[1], contents.lSerial));
  // Nothing half-written is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            2);
}

// The order matters: the missing folder is tried while the disc is still in, so that the write is
// what fails. Then the disc is taken out, and last comes a letter that has no drive.
TEST(TrackFile, FailuresAreReportedAndLeaveNothing) {
  DiscFixture disc(200, test::SimpleCue({0, 100}));
  test::TempDir folder;
  EXPECT_EQ(Drives::WriteTrackFiles(disc.Letter(), folder.File("missing")).lCode,
            DriveResult::kWriteFailed);
  // The drive keeps its letter without a disc, which is why the next call reports no disc and not
  // a missing drive.
  ASSERT_TRUE(Drives::SetDiscPresent(disc.Letter(), false).Ok());
  EXPECT_EQ(Drives::WriteTrackFiles(disc.Letter(), folder.Path()).lCode, DriveResult::kNoDisc);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  EXPECT_EQ(Drives::WriteTrackFiles('A', folder.Path()).lCode, DriveResult::kNoSuchDrive);
}

// All three discs are attached at once on letters of their own. The third has the same length as
// the others and differs only in track 2 starting one sector later, which is enough to change the
// serial.
TEST(TrackFile, TheSerialTellsDiscsApart) {
  DiscFixture first(200, test::SimpleCue({0, 100}));
  DiscFixture same(200, test::SimpleCue({0, 100}));
  DiscFixture other(200, test::SimpleCue({0, 101}));
  DiscContents a, b, c;
  ASSERT_TRUE(Drives::ReadContents(first.Letter(), a).Ok());
  ASSERT_TRUE(Drives::ReadContents(same.Letter(), b).Ok());
  ASSERT_TRUE(Drives::ReadContents(other.Letter(), c).Ok());
  EXPECT_EQ(a.lSerial, b.lSerial);
  EXPECT_NE(a.lSerial, c.lSerial);
}

TEST(TrackFile, AttachingRefusesBadImagesAndTakenLetters) {
  test::TempDir dir;
  char cLetter = 0;
  DriveResult result = Drives::AttachImage(dir.File("none.cue"), cLetter);
  EXPECT_EQ(result.lCode, DriveResult::kBadImage);
  // The message has to name the file that could not be used: the sheet here, the BIN in the next
  // case.
  EXPECT_NE(result.sText.find("none.cue"), std::string::npos) << result.sText;
  const std::string sCue = test::SimpleCue({0});
  test::WriteFileBytes(dir.File("a.cue"), test::Bytes(sCue.begin(), sCue.end()));
  result = Drives::AttachImage(dir.File("a.cue"), cLetter);
  EXPECT_EQ(result.lCode, DriveResult::kBadImage); // no disc.bin beside it
  EXPECT_NE(result.sText.find("disc.bin"), std::string::npos) << result.sText;

  DiscFixture disc(100, test::SimpleCue({0}));
  // With one sector of BIN in place the image can be opened, so the refusals that follow are about
  // the letter.
  test::WriteFileBytes(dir.File("disc.bin"), test::Bytes(2352));
  EXPECT_EQ(Drives::AttachImage(dir.File("a.cue"), cLetter, disc.Letter()).lCode,
            DriveResult::kBadArgument);
  // The letter 'A' is a bad argument when attaching, but merely a drive that does not exist when
  // detaching.
  EXPECT_EQ(Drives::AttachImage(dir.File("a.cue"), cLetter, 'A').lCode, DriveResult::kBadArgument);
  EXPECT_EQ(Drives::DetachImage('A').lCode, DriveResult::kNoSuchDrive);
}

// The folder C:\rips does not exist here, so the image opens only if backslashes count as
// separators and the last part, disc.bin, is looked for next to the sheet.
TEST(TrackFile, AWindowsPathInTheSheetFindsTheBinBesideIt) {
  test::TempDir dir;
  const std::string sCue =
      "FILE \"C:\\rips\\disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  test::WriteFileBytes(dir.File("a.cue"), test::Bytes(sCue.begin(), sCue.end()));
  test::WriteFileBytes(dir.File("disc.bin"), test::Bytes(10 * 2352));
  char cLetter = 0;
  const DriveResult result = Drives::AttachImage(dir.File("a.cue"), cLetter);
  ASSERT_TRUE(result.Ok()) << result.sText;
  // No DiscFixture holds this drive, so the test detaches it itself.
  EXPECT_TRUE(Drives::DetachImage(cLetter).Ok());
}

} // namespace
} // namespace trackfuse
