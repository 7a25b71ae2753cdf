// Coded WAV sources in an 8-bit join. The coded sources themselves, at their
// own width, are rows of the join matrix (JoinMatrixTest).

#include <gtest/gtest.h>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Coded formats decode to 16 bits only; after an 8-bit first entry they are
// narrowed as ffmpeg narrows their 16-bit samples.
TEST(CodedSourceJoin, AnEightBitJoinTakesCodedSourcesToo) {
  ASSERT_TRUE(HaveTool("sox"));
  ASSERT_TRUE(HaveTool("ffmpeg"));
  JoinHarness h;
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(8000, 1, 8);
  const std::string out = h.File("out.wav");
  const std::string first = h.Tone("first.wav", 8000, 1, 8, 0.3);
  const std::string tone = h.Tone("tone.wav", 8000, 1, 16, 0.5);
  const std::string alaw = h.File("alaw.wav");
  RunOrFail("sox " + Quote(tone) + " -e a-law " + Quote(alaw));
  h.JoinInto(out, {first, alaw});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_EQ(Ffprobe(out).bits, 8);
  const Bytes data = WavDataChunk(out), head = WavDataChunk(first);
  EXPECT_EQ(Slice(data, head.size(), data.size()), FfmpegDecode(alaw, "u8"));
}

} // namespace
} // namespace trackfuse::test
