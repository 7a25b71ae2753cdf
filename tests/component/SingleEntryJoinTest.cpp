// A list of one entry: refused as nothing to join unless single-entry joins
// are on, when it is converted and cut like any entry of a join.

#include <gtest/gtest.h>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// One harness serves both halves, so the second join also shows that recorded outcomes start
// afresh: its list again holds exactly one error, not two.
TEST(SingleEntryJoins, OffOneEntryIsNothingToJoinAndOnNoEntryStillIs) {
  ASSERT_TRUE(HaveTool("sox"));
  JoinHarness h;
  EXPECT_EQ(h.Join().SingleEntryJoins(), VB_FALSE);
  const std::string a = h.Tone("a.wav", 8000, 1, 16, 0.5), out = h.File("out.wav");
  h.Join().JoinTo(JOIN_TO_WAV);
  h.JoinInto(out, {a});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 1: Nothing to join."});
  // A refusal must leave no empty or partial file at the destination.
  EXPECT_FALSE(PathExists(out));

  h.Join().SingleEntryJoins(VB_TRUE);
  EXPECT_EQ(h.Join().SingleEntryJoins(), VB_TRUE);
  // The switch lowers the smallest list from two entries to one, not to none.
  h.JoinInto(out, {});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 1: Nothing to join."});
  EXPECT_FALSE(PathExists(out));
}

TEST(SingleEntryJoins, OnAWavEntryIsCopiedBitExact) {
  ASSERT_TRUE(HaveTool("sox"));
  JoinHarness h;
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 1.3), out = h.File("out.wav");
  h.Join().SingleEntryJoins(VB_TRUE);
  h.Join().JoinTo(JOIN_TO_WAV);
  // The target format equals the source's, so no rate, channel or bit depth conversion is due and
  // the data chunks can be compared byte for byte.
  h.Join().SetWAVVals(44100, 2, 16);
  h.JoinInto(out, {a});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_EQ(WavDataChunk(out), WavDataChunk(a));
  // Kept across joins.
  h.JoinInto(out, {a});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
}

TEST(SingleEntryJoins, OnACodedEntryIsConvertedToOggAndCutToItsWindow) {
  // A missing encoder or prober skips this test, while a missing sox fails the two above.
  for (const char* tool : {"sox", "flac", "lame", "ffprobe"})
    if (!HaveTool(tool)) GTEST_SKIP() << "needs " << tool;
  struct Case {
    const char* szExtension;
    const char* szEncode;
  };
  for (const Case& c :
       {Case{"flac", "flac -s -o {out} {in}"}, Case{"mp3", "lame --quiet -b 128 {in} {out}"}}) {
    SCOPED_TRACE(c.szExtension);
    JoinHarness h;
    const std::string tone = h.Tone("tone.wav", 44100, 2, 16, 3.0);
    const std::string source = h.File(std::string("source.") + c.szExtension);
    RunOrFail(ExpandCommand(c.szEncode, tone, source));
    const std::string out = h.File("out.ogg");
    h.Join().SingleEntryJoins(VB_TRUE);
    h.Join().ExactWindows(VB_TRUE);
    h.Join().JoinTo(JOIN_TO_OGG);
    // JoinInto takes bare paths, so the destination and the windowed entry are set one by one
    // before RunJoin.
    h.Join().Destination(out);
    // The second number is a length, not an end: 1250 ms at 44100 Hz gives 55125 frames, where an
    // end at 1250 ms would leave 750 ms, or 33075.
    h.Join().AudioFilesAddMs(source, 500, 1250);
    h.RunJoin();
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    const ProbedStream probed = Ffprobe(out);
    EXPECT_EQ(probed.codec, "vorbis");
    EXPECT_EQ(probed.sampleRate, 44100u);
    EXPECT_EQ(probed.channels, 2u);
    // round(1250 ms * 44100 Hz) frames, as ffmpeg decodes them.
    EXPECT_EQ(FfmpegDecode(out).size(), size_t{55125} * 4);
  }
}

} // namespace
} // namespace trackfuse::test
