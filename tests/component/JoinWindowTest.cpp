// Length windows: exact ones cut at the frame asked for, in the output
// format; default ones keep their progress in range however far they lie.

#include <gtest/gtest.h>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Joins entries that have a start and a length in seconds, and checks how much of each source
// reaches the output and which percentages are reported on the way. The ExactWindows tests switch
// on frame-exact cutting and compare the output with a slice of the source, or of ffmpeg's
// conversion of it. WindowProgress runs one join with the switch off and on. This shared check
// bounds the percentages from above alone, since they can be negative when a window starts beyond
// the end of its source.
void ExpectPercentsInRangeEndingOn100(const std::vector<int32_t>& percents) {
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  for (int32_t p : percents)
    EXPECT_LE(p, 100);
}

class ExactWindows : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffmpeg"));
    // Without an argument the call reads the setting; this pins the default to off before the
    // tests turn it on.
    EXPECT_EQ(Join().ExactWindows(), VB_FALSE);
    Join().ExactWindows(VB_TRUE);
    Join().JoinTo(JOIN_TO_WAV);
    Join().Destination(Out());
  }
  IAudioJoin& Join() { return h.Join(); }
  std::string Out() const { return h.File("out.wav"); }
  JoinHarness h;
};

TEST_F(ExactWindows, EachEntryDeliversItsWindowToTheFrame) {
  struct Case {
    uint32_t rate;
    uint16_t channels, bits;
    double sourceSecs;
    int32_t lFromSecs, lLenSecs;
    double expectedSecs;
    bool bCutByWindow; // rather than by the end of the source
  };
  // A start of -1 means the beginning. The 48000 Hz case asks for 5 s from second 2 of a 6 s file,
  // so the source runs out after 4 s.
  const Case cases[] = {
      {8000, 1, 16, 7.0, 1, 5, 5.0, true},   {44100, 2, 16, 7.0, -1, 5, 5.0, true},
      {48000, 2, 16, 6.0, 2, 5, 4.0, false}, {11025, 1, 8, 3.0, 1, 1, 1.0, true},
      {22050, 2, 16, 2.5, 0, 2, 2.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.lFromSecs) + "+" +
                 std::to_string(c.lLenSecs));
    h.recorder.events.clear();
    Join().AudioFilesClear();
    const std::string a = h.Tone("a.wav", c.rate, c.channels, c.bits, c.sourceSecs);
    const std::string b = h.Tone("b.wav", c.rate, c.channels, c.bits, 0.3);
    // Output and source formats are the same, so nothing is converted and the result can be
    // compared byte by byte.
    Join().SetWAVVals(static_cast<int32_t>(c.rate), static_cast<int16_t>(c.channels),
                      static_cast<int16_t>(c.bits));
    Join().AudioFilesAdd(a, c.lFromSecs, c.lLenSecs);
    Join().AudioFilesAdd(b, -1, -1);
    h.RunJoin();

    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    const size_t cbPerSecond = size_t{c.rate} * c.channels * c.bits / 8;
    // A start of -1 becomes 0 here; cast directly to size_t it would turn into a huge offset.
    const size_t cbFrom = static_cast<size_t>(std::max(c.lFromSecs, 0)) * cbPerSecond;
    // Slice stops at the end of the data. For 48000 Hz stereo, 960000 bytes are asked for from
    // offset 384000 and 768000 are left, the expected 4 s.
    const Bytes window = Slice(WavDataChunk(a), cbFrom, size_t(c.lLenSecs) * cbPerSecond);
    EXPECT_EQ(window.size(), static_cast<size_t>(c.expectedSecs * cbPerSecond));
    EXPECT_EQ(WavDataChunk(Out()), Concat({window, WavDataChunk(b)}));
    EXPECT_EQ(std::stoul(RunOrFail("sox --i -s " + Quote(Out()))),
              (window.size() + WavDataChunk(b).size()) * 8 / c.bits / c.channels);

    const auto percents = h.recorder.PercentsOf(1);
    ExpectPercentsInRangeEndingOn100(percents);
    if (c.bCutByWindow) {
      // An entry cut by its window reports 100 twice at the end, so there must be at least two
      // values to look at.
      ASSERT_GE(percents.size(), 2u);
      EXPECT_EQ(percents[percents.size() - 2], 100);
    }
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  }
}

TEST_F(ExactWindows, AConvertedEntryIsCountedInTheOutputFormat) {
  // Blocks of 8000 bytes are not whole seconds at 11025 Hz.
  const std::string a = h.Tone("a.wav", 11025, 1, 16, 0.5), b = h.Tone("b.wav", 22050, 1, 16, 4.0);
  Join().SetWAVVals(11025, 1, 16);
  Join().AudioFilesAdd(a, -1, -1);
  Join().AudioFilesAdd(b, 1, 2);
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const Bytes out = WavDataChunk(Out()), first = WavDataChunk(a);
  // Two seconds in the output format are 2 * 11025 * 2 = 44100 bytes, against 88200 in b's own. In
  // blocks of 8000 that is five and 4100 bytes of a sixth, so the last block has to be cut.
  ASSERT_EQ(out.size(), first.size() + 2 * 11025 * 2);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
  // Seconds 1 to 3 of b as ffmpeg resamples it.
  const Bytes theirs = Slice(FfmpegDecode(b, "s16le", 11025, 1), 11025 * 2, 2 * 11025 * 2);
  EXPECT_GT(Correlation(Samples16(Slice(out, first.size(), out.size())), Samples16(theirs)), 0.999);
}

TEST(WindowProgress, AWindowFarPastThePositionNeverReportsMoreThan100) {
  // The start used below, 30,000,000 s, is 3 * 10^10 ms, more than 32 bits can hold, so progress
  // computed too narrowly could wrap to a value above 100. Both modes must cope.
  for (VBOOL bExact : {VB_FALSE, VB_TRUE}) {
    SCOPED_TRACE(bExact);
    JoinHarness h;
    const std::string a = h.Tone("a.wav", 8000, 1, 16, 1.0), b = h.Tone("b.wav", 8000, 1, 16, 0.5);
    h.Join().ExactWindows(bExact);
    h.Join().JoinTo(JOIN_TO_WAV);
    h.Join().SetWAVVals(8000, 1, 16);
    h.Join().Destination(h.File("out.wav"));
    // The start lies past the end, so it is ignored and the whole file joined.
    h.Join().AudioFilesAdd(a, 30'000'000, 1);
    h.Join().AudioFilesAdd(b, -1, -1);
    h.RunJoin();

    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    // The one-second length covers all 16000 bytes of a, so exact mode has nothing to cut either.
    EXPECT_EQ(WavDataChunk(h.File("out.wav")), Concat({WavDataChunk(a), WavDataChunk(b)}));
    const auto percents = h.recorder.PercentsOf(1);
    ExpectPercentsInRangeEndingOn100(percents);
    // Although the join ignores the start, progress is still measured from it, so early positions
    // come out negative.
    EXPECT_LT(percents.front(), 0) << "no lower bound";
  }
}

} // namespace
} // namespace trackfuse::test
