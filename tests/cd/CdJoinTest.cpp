// Track files joined through the component: the WAV holds exactly the
// tracks' sectors, which ffprobe reads as CD audio.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cd/VirtualDisc.h"
#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"
#include "trackfuse/Drives.h"

namespace trackfuse {
namespace {

TEST(CdJoin, TrackFilesJoinToTheTracksSectors) {
  test::JoinHarness run; // the component is set up before the disc's drive exists
  test::VirtualDisc disc(run.dir_, "join", {78, 151, 45});
  const std::vector<std::string> files = disc.TrackFiles();
  ASSERT_EQ(files.size(), 3u);
  run.Join().JoinTo(JOIN_TO_WAV);
  const std::string sOut = run.File("joined.wav");
  // The second track twice: nothing of the first reading is carried over.
  run.JoinInto(sOut, {files[0], files[1], files[2], files[1]});
  ASSERT_EQ(run.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const test::Bytes expected = test::Concat(
      {disc.TrackBytes(1), disc.TrackBytes(2), disc.TrackBytes(3), disc.TrackBytes(2)});
  EXPECT_TRUE(test::WavDataChunk(sOut) == expected);
  const test::ProbedStream probed = test::Ffprobe(sOut);
  EXPECT_EQ(probed.sampleRate, 44100u);
  EXPECT_EQ(probed.channels, 2);
  EXPECT_EQ(probed.bits, 16);
}

// A track file is known by its RIFF "CDDA" header under any name, never
// taken for a WAV.
TEST(CdJoin, TrackFilesUnderOtherNamesJoinTheirTracks) {
  test::JoinHarness run;
  test::VirtualDisc disc(run.dir_, "renamed", {78, 151});
  const std::vector<std::string> files = disc.TrackFiles();
  ASSERT_EQ(files.size(), 2u);
  const std::string sAsWav = run.File("first.wav"), sBare = run.File("second");
  std::filesystem::copy_file(files[0], sAsWav);
  std::filesystem::copy_file(files[1], sBare);
  run.Join().JoinTo(JOIN_TO_WAV);
  const std::string sOut = run.File("joined.wav");
  run.JoinInto(sOut, {sAsWav, sBare});
  ASSERT_EQ(run.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_TRUE(test::WavDataChunk(sOut) == test::Concat({disc.TrackBytes(1), disc.TrackBytes(2)}));
}

TEST(CdJoin, AReadErrorIsReportedAndTheNextTrackJoins) {
  test::JoinHarness run;
  test::VirtualDisc disc(run.dir_, "scratched", {78, 151, 45});
  const std::vector<std::string> files = disc.TrackFiles();
  ASSERT_TRUE(Drives::SetFailingSectors(disc.Letter(), 200, 1).Ok()); // in track 2
  run.Join().JoinTo(JOIN_TO_WAV);
  const std::string sOut = run.File("joined.wav");
  run.JoinInto(sOut, files);
  EXPECT_EQ(run.recorder.Outcomes(),
            (std::vector<std::string>{"Error 13: Can't read source file", "Done"}));
  EXPECT_EQ(run.recorder.ErrorDetails().at(0).sSource, files[1]);
  // Track 2 up to the block that failed, then the whole of track 3.
  const test::Bytes joined = test::WavDataChunk(sOut);
  const test::Bytes first = disc.TrackBytes(1), second = disc.TrackBytes(2),
                    third = disc.TrackBytes(3);
  ASSERT_GT(joined.size(), first.size() + third.size());
  const size_t cbSecond = joined.size() - first.size() - third.size();
  EXPECT_LT(cbSecond, second.size());
  EXPECT_TRUE(joined == test::Concat({first, test::Slice(second, 0, cbSecond), third}));
}

} // namespace
} // namespace trackfuse
