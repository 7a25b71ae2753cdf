// Every drive-access method in turn over virtual drives holding discs of
// sox-made audio: the tracks come back byte for byte as the BIN holds them.
#include <gtest/gtest.h>

#include <cmath>

#include "Control/cd/DecCDA.h"
#include "Control/cd/cdASPI.h"
#include "Control/cd/cdIOCTL.h"
#include "Control/cd/cdSPTI.h"
#include "tests/cd/VirtualDisc.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;
using test::VirtualDisc;

// Track lengths that are not multiples of the four-sector reads.
const std::vector<int32_t> kThreeTracks = {78, 151, 45};

// The text ends up in the names of the parameterized tests, where googletest takes only letters,
// digits and underscores, and each name must be unique.
const char* NameOf(CdAccessMethod method) {
  switch (method) {
  case CdAccessMethod::SPTI:
    return "SPTI";
  case CdAccessMethod::IOCTL:
    return "IOCTL";
  case CdAccessMethod::ASPI:
    return "ASPI";
  }
  return "?";
}

// Everything the decoder delivers from where it stands; the last result too.
int32_t ReadAll(cSoundSTRM& source, Bytes& out) {
  // 8000 is no multiple of the 2352-byte raw sector, so reads end inside a sector and the decoder
  // has to carry on from there without losing or repeating bytes.
  std::vector<uint8_t> chunk(8000);
  for (;;) {
    int32_t cbRead = 0;
    const int32_t result = source.Read(chunk.data(), 8000, cbRead);
    // Appended before the result is looked at, so bytes delivered together with an error or the
    // end of the stream are kept.
    out.insert(out.end(), chunk.begin(), chunk.begin() + cbRead);
    if (result != STRM_OK) return result;
  }
}

// Runs each TEST_P once for each access method. The decoder gets a list with that method alone, so
// a failure can't be hidden by falling back to another.
class DriveAccessTest : public ::testing::TestWithParam<CdAccessMethod> {
protected:
  std::vector<CdAccessMethod> Forced() const { return {GetParam()}; }
  // The index of the drive on cLetter, -1 when the method does not list it.
  static int32_t IndexOf(const DecCDA& dec, char cLetter) {
    for (int32_t i = 0; i < dec.DeviceCount(); ++i)
      if (dec.DeviceChar(i) == std::string(1, cLetter)) return i;
    return -1;
  }

  // A fixture member outlives the locals of a test body, so the directory is still there when the
  // discs made in it are destroyed.
  test::TempDir dir;
};

TEST_P(DriveAccessTest, ReadsEveryTrackByteForByte) {
  VirtualDisc disc(dir, "three", kThreeTracks);
  DecCDA dec(Forced());
  const int32_t iDrive = IndexOf(dec, disc.Letter());
  ASSERT_GE(iDrive, 0) << "the drive is not listed";
  EXPECT_FALSE(dec.DeviceName(iDrive).empty());

  ASSERT_TRUE(dec.SelectDevice(iDrive));
  EXPECT_TRUE(dec.DiscPresent());
  const auto toc = dec.DiscTOC();
  ASSERT_TRUE(toc);
  // The lead-out counts as an entry, and track() counts from 1, so entry 4 is the lead-out. It
  // starts where the last track ends: 78 + 151 + 45 = 274.
  ASSERT_EQ(toc->TrackCount(), 4);
  EXPECT_EQ(toc->track(2)->StartLBA(), 78);
  EXPECT_EQ(toc->track(4)->TrackNumber(), kLeadOutTrackNumber);
  EXPECT_EQ(toc->track(4)->StartLBA(), 274);

  const std::vector<std::string> files = disc.TrackFiles();
  ASSERT_EQ(files.size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_EQ(dec.OpenSource(files[i]), STRM_OK) << files[i];
    // 75 sectors make a second, rounded to the nearest millisecond: 78 sectors are 1040 ms, 151
    // are 2013 and 45 are 600.
    EXPECT_EQ(dec.Duration(), std::lround(kThreeTracks[i] * 1000.0 / 75));
    Bytes out;
    EXPECT_EQ(ReadAll(dec, out), STRM_END);
    EXPECT_TRUE(out == disc.TrackBytes(int32_t(i + 1))) << "track " << i + 1;
    EXPECT_TRUE(dec.EndOfStream());
  }
}

TEST_P(DriveAccessTest, NoDiscAndReadErrorsFailTheRead) {
  VirtualDisc disc(dir, "faulty", kThreeTracks);
  const std::vector<std::string> files = disc.TrackFiles();
  DecCDA dec(Forced());
  // Opened while the disc is still readable, so the faults set below are met by the reads and not
  // by the open.
  ASSERT_EQ(dec.OpenSource(files[1]), STRM_OK);

  // Sector 100 lies in the second track (78 to 228).
  ASSERT_TRUE(Drives::SetFailingSectors(disc.Letter(), 100, 1).Ok());
  Bytes out;
  EXPECT_EQ(ReadAll(dec, out), CDM_READ_FAILED);
  EXPECT_LT(out.size(), disc.TrackBytes(2).size());
  // The bytes that came before the failing sector must be a true beginning of the track; how many
  // there are depends on the size of the decoder's reads.
  EXPECT_TRUE(out == test::Slice(disc.TrackBytes(2), 0, out.size()));
  ASSERT_TRUE(Drives::ClearFailingSectors(disc.Letter()).Ok());

  // Goes back to the track's start after the failed read, so the next failure comes from the
  // missing disc, with no byte delivered before it.
  ASSERT_EQ(dec.SeekTo(0, SEEK_SECONDS), STRM_OK);
  ASSERT_TRUE(Drives::SetDiscPresent(disc.Letter(), false).Ok());
  out.clear();
  EXPECT_EQ(ReadAll(dec, out), CDM_READ_FAILED);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(dec.DiscPresent());
  // A track file of a disc no drive holds opens nothing.
  EXPECT_EQ(dec.OpenSource(files[0]), DECCDA_NO_DRIVE);
  // The same decoder opens the file once the disc is back, so the earlier failure leaves nothing
  // behind that blocks it.
  ASSERT_TRUE(Drives::SetDiscPresent(disc.Letter(), true).Ok());
  EXPECT_EQ(dec.OpenSource(files[0]), STRM_OK);
}

TEST_P(DriveAccessTest, FindsTheDiscInTheSecondOfTwoDrives) {
  VirtualDisc empty(dir, "empty", {100, 100});
  VirtualDisc disc(dir, "second", kThreeTracks, 330);
  const std::vector<std::string> files = disc.TrackFiles();
  // The drive made first stays attached with its disc out, so the search has to get past a drive
  // without a table of contents.
  ASSERT_TRUE(Drives::SetDiscPresent(empty.Letter(), false).Ok());
  DecCDA dec(Forced());
  ASSERT_EQ(dec.OpenSource(files[2]), STRM_OK);
  Bytes out;
  EXPECT_EQ(ReadAll(dec, out), STRM_END);
  EXPECT_TRUE(out == disc.TrackBytes(3));
}

TEST_P(DriveAccessTest, SeeksBySecondsAndPercent) {
  // 303 sectors, a little over four seconds. Two seconds is sector 150, and half of 303 is 151.5,
  // which the seek takes up to 152.
  VirtualDisc disc(dir, "long", {75 * 4 + 3});
  const std::vector<std::string> files = disc.TrackFiles();
  DecCDA dec(Forced());
  ASSERT_EQ(dec.OpenSource(files[0]), STRM_OK);
  const Bytes track = disc.TrackBytes(1);
  struct Seek {
    int32_t lValue;
    int32_t lMode;
    int32_t lSector;
  } const seeks[] = {{2, SEEK_SECONDS, 150}, {50, SEEK_PERCENT, 152}, {0, SEEK_PERCENT, 0}};
  // Each round reads to the end, so the next seek starts from a finished stream and has to make it
  // readable again.
  for (const Seek& s : seeks) {
    ASSERT_EQ(dec.SeekTo(s.lValue, s.lMode), STRM_OK);
    Bytes out;
    EXPECT_EQ(ReadAll(dec, out), STRM_END);
    EXPECT_TRUE(out == test::Slice(track, size_t(s.lSector) * kRawSectorBytes, track.size()))
        << s.lValue << "/" << s.lMode;
  }
  // Five seconds would be sector 375 of a track with 303.
  EXPECT_EQ(dec.SeekTo(5, SEEK_SECONDS), CDM_OUT_OF_RANGE);
  EXPECT_EQ(dec.SeekTo(101, SEEK_PERCENT), CDM_OUT_OF_RANGE);
}

TEST_P(DriveAccessTest, ADriveAttachedLaterIsFound) {
  // Built before the disc's drive exists, so OpenSource can't rely on the drives found at
  // construction.
  DecCDA dec(Forced()); // may find no drive at all yet
  VirtualDisc disc(dir, "later", {30, 31});
  const std::vector<std::string> files = disc.TrackFiles();
  ASSERT_EQ(dec.OpenSource(files[1]), STRM_OK);
  Bytes out;
  EXPECT_EQ(ReadAll(dec, out), STRM_END);
  EXPECT_TRUE(out == disc.TrackBytes(2));
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, DriveAccessTest,
                         ::testing::Values(CdAccessMethod::SPTI, CdAccessMethod::IOCTL,
                                           CdAccessMethod::ASPI),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST(DriveAccess, PassThroughNeedsWriteAccessAndTheManagerFallsBack) {
  test::TempDir dir;
  VirtualDisc disc(dir, "readonly", {40});
  ASSERT_TRUE(Drives::SetReadOnlyDevice(disc.Letter(), true).Ok());
  cdSPTI spti;
  // With no other drive to offer, InitMe may fail, and that is fine here: the read-only drive just
  // must not appear in the list.
  if (spti.InitMe() == CDA_OK) {
    for (int32_t i = 0; i < spti.DeviceCount(); ++i)
      EXPECT_NE(spti.DeviceChar(i), std::string(1, disc.Letter()));
  }
  DecCDA dec; // SPTI, then IOCTL, then ASPI
  const std::vector<std::string> files = disc.TrackFiles();
  EXPECT_EQ(dec.OpenSource(files[0]), STRM_OK);
  Drives::SetReadOnlyDevice(disc.Letter(), false);
}

TEST(DriveAccess, MethodsRefuseWorkBeforeADriveIsSelected) {
  test::TempDir dir;
  VirtualDisc disc(dir, "idle", {40});
  cdSPTI spti;
  cdIOCTL ioctl;
  cdASPI aspi;
  // InitMe succeeds, as a drive is attached, but no SelectDevice follows. Each call must then
  // answer with its error code; the raw read reports CDA_READ_FAILED where the others say
  // CDA_NO_DEVICE.
  for (cCDAccess* method : std::initializer_list<cCDAccess*>{&spti, &ioctl, &aspi}) {
    ASSERT_EQ(method->InitMe(), CDA_OK);
    std::unique_ptr<cTOC> toc;
    EXPECT_EQ(method->GetTOC(toc), CDA_NO_DEVICE);
    EXPECT_EQ(toc, nullptr);
    EXPECT_EQ(method->OpenCD(), CDA_NO_DEVICE);
    EXPECT_EQ(method->CloseCD(), CDA_NO_DEVICE);
    EXPECT_FALSE(method->IsDiscPresent());
    uint8_t sector[kRawSectorBytes];
    EXPECT_EQ(method->ReadSectorsRAW(0, 1, sector), CDA_READ_FAILED);
    // Indexes run from 0 to DeviceCount() - 1, so the count itself is the first one out of range.
    EXPECT_EQ(method->SelectDevice(method->DeviceCount()), CDA_OUT_OF_RANGE);
    EXPECT_EQ(method->SelectDevice(-1), CDA_OUT_OF_RANGE);
  }
}

TEST(DriveAccess, WithoutTheAspiLibraryThatMethodIsUnavailable) {
  // Must stand before InitMe, so that the library's name already leads to a file that doesn't
  // exist when the method looks for it.
  cDLL::ScopedRedirect missing("wnaspi32.dll", {"libtrackfuse-no-such-aspi.so"});
  cdASPI aspi;
  EXPECT_EQ(aspi.InitMe(), CDA_FAILED);
  EXPECT_EQ(aspi.DeviceCount(), 0);
}

TEST(DriveAccess, NotATrackFileIsRefusedAsSuch) {
  test::TempDir dir;
  DecCDA dec;
  // 44 bytes is the length of a real track file, so the contents and not the size lead to the
  // refusal.
  test::WriteFileBytes(dir.File("x.cda"), Bytes(44, 'x'));
  EXPECT_EQ(dec.OpenSource(dir.File("x.cda")), DECCDA_NOT_A_TRACK_FILE);
  EXPECT_EQ(dec.OpenSource(dir.File("missing.cda")), DECCDA_NOT_A_TRACK_FILE);
}

} // namespace
} // namespace trackfuse
