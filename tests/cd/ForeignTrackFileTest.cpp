// Track files made on other systems: the serial at bytes 24-27 is the CD
// file system's volume serial of an audio disc, or one no drive's disc has.
#include <gtest/gtest.h>

#include "tests/cd/VirtualDisc.h"
#include "tests/component/JoinHarness.h"

namespace trackfuse {
namespace {

// A copy of a track file with another serial in bytes 24-27 (little-endian).
std::string WithSerial(const std::string& sTrackFile, uint32_t lSerial, const std::string& sCopy) {
  test::Bytes bytes = test::ReadFileBytes(sTrackFile);
  for (size_t i = 0; i < 4; ++i)
    bytes.at(24 + i) = static_cast<uint8_t>(lSerial >> (8 * i));
  test::WriteFileBytes(sCopy, bytes);
  return sCopy;
}

// The volume serial of an audio disc, worked out by hand from its
// definition: each track's start as minute, second and frame (LBA + 150)
// packed as 0x00MMSSFF, summed; a disc of fewer than three tracks adds its
// frames from the first track to the lead-out.
struct VolumeSerialCase {
  const char* sName;
  std::vector<int32_t> otherDisc; // in the drive before the named one
  std::vector<int32_t> namedDisc;
  int32_t nTrack; // of the same start and length on both discs
  uint32_t lVolumeSerial;
};

const VolumeSerialCase kVolumeSerialCases[] = {
    // Starts 0, 78, 229, 274: 00:02:00 + 00:03:03 + 00:05:04 + 00:05:49.
    {"FourTracks", {78, 151, 45}, {78, 151, 45, 30}, 2, 0x200 + 0x303 + 0x504 + 0x531},
    // Starts 0, 30: 00:02:00 + 00:02:30, and 70 frames to the lead-out.
    {"TwoTracks", {30, 31}, {30, 40}, 1, 0x200 + 0x21E + 70},
};

class ForeignTrackFile : public ::testing::TestWithParam<VolumeSerialCase> {};

TEST_P(ForeignTrackFile, TheVolumeSerialNamesItsDiscBeforeAnotherWithTheSameTrack) {
  const VolumeSerialCase& c = GetParam();
  test::JoinHarness run;
  test::VirtualDisc other(run.dir_, "other", c.otherDisc, 440);
  test::VirtualDisc named(run.dir_, "named", c.namedDisc, 330);
  const std::string sFile =
      WithSerial(named.TrackFiles().at(size_t(c.nTrack - 1)), c.lVolumeSerial, run.File("w.cda"));
  run.Join().JoinTo(JOIN_TO_WAV);
  const std::string sOut = run.File("joined.wav");
  run.JoinInto(sOut, {sFile, sFile});
  ASSERT_EQ(run.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const test::Bytes track = named.TrackBytes(c.nTrack);
  EXPECT_TRUE(test::WavDataChunk(sOut) == test::Concat({track, track}));
}

INSTANTIATE_TEST_SUITE_P(Discs, ForeignTrackFile, ::testing::ValuesIn(kVolumeSerialCases),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST(ForeignTrackFiles, ASerialNoDiscHasJoinsFromTheDriveHoldingTheTrack) {
  test::JoinHarness run;
  test::VirtualDisc single(run.dir_, "single", {40});
  test::VirtualDisc disc(run.dir_, "disc", {50, 60});
  const std::string sFile = WithSerial(disc.TrackFiles().at(1), 0x5EC1A1u, run.File("x.cda"));
  run.Join().JoinTo(JOIN_TO_WAV);
  const std::string sOut = run.File("joined.wav");
  run.JoinInto(sOut, {sFile, single.TrackFiles().at(0)});
  ASSERT_EQ(run.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_TRUE(test::WavDataChunk(sOut) == test::Concat({disc.TrackBytes(2), single.TrackBytes(1)}));
}

TEST(ForeignTrackFiles, ATrackNoDriveHoldsCannotBeOpened) {
  test::JoinHarness run;
  test::VirtualDisc disc(run.dir_, "held", {50, 60});
  std::string sGone;
  {
    test::VirtualDisc gone(run.dir_, "gone", {45, 61});
    sGone = WithSerial(gone.TrackFiles().at(1), 0x5EC1A1u, run.File("gone.cda"));
  }
  run.Join().JoinTo(JOIN_TO_WAV);
  run.JoinInto(run.File("joined.wav"), {sGone, disc.TrackFiles().at(0)});
  EXPECT_EQ(run.recorder.Outcomes(), std::vector<std::string>{"Error 1: Can't open source file"});
  EXPECT_EQ(run.recorder.ErrorDetails().at(0).sSource, sGone);
}

} // namespace
} // namespace trackfuse
