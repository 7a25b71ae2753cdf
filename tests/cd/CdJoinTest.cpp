// Track files joined through the component: the WAV holds exactly the
// tracks' sectors, which ffprobe reads as CD audio.
#include <gtest/gtest.h>

#include "tests/cd/VirtualDisc.h"
#include "tests/component/JoinHarness.h"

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

} // namespace
} // namespace trackfuse
