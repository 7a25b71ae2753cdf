// A join format chosen by the host: every entry, the first too, converted to
// its rate and channels; the targets' limits checked against it and named as
// the join's.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/component/JoinHarness.h"
#include "tests/support/ApeFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// sox makes the tones, ffmpeg decodes and ffprobe reads the stream's rate and channels, so a test
// that compares outputs needs all three.
bool HaveTools() { return HaveTool("sox") && HaveTool("ffmpeg") && HaveTool("ffprobe"); }

class ChosenFormat : public ::testing::Test {
protected:
  // A skip here also keeps the test body from running, so the bodies can rely on both tones being
  // there. The two differ in rate and in channels, which lets one join exercise both conversions.
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "needs sox, ffmpeg and ffprobe";
    mono_ = h.Tone("mono.wav", 22050, 1, 16, 1.0);
    stereo_ = h.Tone("stereo.wav", 44100, 2, 16, 1.0);
    h.Join().SetAPE(1);
  }
  // The mono 22050 Hz tone goes first, so a join without a chosen format comes out as 22050 Hz
  // mono and a chosen one is plainly visible in the output.
  void Join(eJoinTo eTarget, const std::string& sOut) {
    h.Join().JoinTo(eTarget);
    h.JoinInto(sOut, {mono_, stereo_});
  }
  JoinHarness h;
  std::string mono_, stereo_;
};

TEST_F(ChosenFormat, AMonoFirstEntryAndAStereoSecondBecomeTheJoinsFormatInOggAndApe) {
  if (!HaveTool("jmac")) GTEST_SKIP() << "needs jmac";
  h.Join().JoinFormat(44100, 2);
  int32_t lRate = 0;
  int16_t nChannels = 0;
  // The const view selects the getter, which fills both references; the setter shares its name and
  // also takes two arguments.
  std::as_const(h.Join()).JoinFormat(lRate, nChannels);
  EXPECT_EQ(std::make_pair(lRate, nChannels), std::make_pair(44100, int16_t{2}));

  const std::string ogg = h.File("out.ogg"), ape = h.File("out.ape");
  for (const auto& [eTarget, sOut] : {std::pair{JOIN_TO_OGG, ogg}, std::pair{JOIN_TO_APE, ape}}) {
    SCOPED_TRACE(sOut);
    Join(eTarget, sOut);
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    const ProbedStream probed = Ffprobe(sOut);
    EXPECT_EQ(probed.sampleRate, 44100u);
    EXPECT_EQ(probed.channels, 2u);
    // One second of each at 44100 Hz, stereo.
    EXPECT_EQ(FfmpegDecode(sOut).size(), size_t{2 * 44100} * 4);
  }
  // Lossless: the second entry as it was, the first as ffmpeg converts it too.
  const Bytes pcm = ReadBackApe(ape, h.File("scratch")).pcm;
  // Two seconds of 4-byte frames make 352800 bytes. The size must hold before the slices below,
  // which split the samples at byte 176400, where the second entry starts.
  ASSERT_EQ(pcm.size(), size_t{2 * 44100} * 4);
  EXPECT_EQ(Slice(pcm, 44100 * 4, 44100 * 4), WavDataChunk(stereo_));
  // Two resamplers needn't agree sample for sample, so the converted entry is compared by
  // correlation and not by equality.
  EXPECT_GT(Correlation(Samples16(Slice(pcm, 0, 44100 * 4)),
                        Samples16(FfmpegDecode(mono_, "s16le", 44100, 2))),
            0.99);
}

TEST_F(ChosenFormat, ZeroTakesTheFirstEntrysFormatAgainAndNegativesChangeNothing) {
  if (!HaveTool("jmac")) GTEST_SKIP() << "needs jmac";
  h.Join().JoinFormat(44100, 2);
  // Each call pairs one negative with the value already stored, so the getter must still give
  // 44100 and 2.
  h.Join().JoinFormat(-1, 2);
  h.Join().JoinFormat(44100, -2);
  int32_t lRate = 0;
  int16_t nChannels = 0;
  std::as_const(h.Join()).JoinFormat(lRate, nChannels);
  EXPECT_EQ(std::make_pair(lRate, nChannels), std::make_pair(44100, int16_t{2}));

  h.Join().JoinFormat(0, 0);
  const std::string ape = h.File("out.ape");
  Join(JOIN_TO_APE, ape);
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const ProbedStream probed = Ffprobe(ape);
  EXPECT_EQ(probed.sampleRate, 22050u);
  EXPECT_EQ(probed.channels, 1u);
  // The first entry sets the format here, so it needs no conversion: its 22050 mono frames of 2
  // bytes, 44100 bytes in all, come back unchanged.
  EXPECT_EQ(Slice(ReadBackApe(ape, h.File("scratch")).pcm, 0, 22050 * 2), WavDataChunk(mono_));
}

TEST(ChosenFormatLimits, ATargetRefusesTheJoinsFormatByNameBeforeWritingAnything) {
  if (!HaveTools()) GTEST_SKIP() << "needs sox, ffmpeg and ffprobe";
  // A zero lRate or nChannels leaves that value to the first input, whose channels are
  // nInputChannels and whose rate is 44100 Hz. szReason is matched as a part of the reason, so it
  // may start in mid-sentence.
  struct Case {
    eJoinTo eTarget;
    const char* szExtension;
    int32_t lRate;
    int16_t nChannels;
    uint16_t nInputChannels;
    const char* szReason;
  };
  const Case cases[] = {
      {JOIN_TO_OGG, "ogg", 44100, 6, 2, "ogg takes 1 or 2 channels; the join has 6"},
      {JOIN_TO_OGG, "ogg", 1'000'000, 0, 2, "Hz; the join has 1000000 Hz"},
      {JOIN_TO_APE, "ape", 0, 3, 1, "ape takes 1 or 2 channels; the join has 3"},
      {JOIN_TO_OPUS, "opus", 0, 0, 6, "opus takes 1 or 2 channels; the first input has 6"},
      {JOIN_TO_OPUS, "opus", 1'000'000, 0, 2,
       "opus takes 100 to 768000 Hz; the join has 1000000 Hz"},
      // Chosen or not, each value is named by where it came from.
      {JOIN_TO_OGG, "ogg", 48000, 0, 6, "ogg takes 1 or 2 channels; the first input has 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szReason);
    // A new harness for each case gives an empty folder and default settings, so an output file
    // found later can only come from this join.
    JoinHarness h;
    const std::string in = h.File("in.wav");
    WavBuilder()
        .Fmt(1, c.nInputChannels, 44100, 16)
        .Data(NoisePcm16(c.nInputChannels, 4410))
        .Write(in);
    const std::string out = h.File(std::string("out.") + c.szExtension);
    h.Join().JoinFormat(c.lRate, c.nChannels);
    h.Join().SetAPE(1);
    h.Join().JoinTo(c.eTarget);
    // The same file is listed twice because a single entry would end the join with "Nothing to
    // join." before any limit mattered.
    h.JoinInto(out, {in, in});
    ExpectRefusedBeforeWriting(h.recorder, out, c.szReason);
  }
}

// The first entry needs a ratio of about 4.4 from 44100 to 192000 Hz, the second one of 1920. The
// second is reported and left out, and the join still ends with Done.
TEST(ChosenFormatLimits, AnEntryOutOfTheConvertersReachOfTheJoinsRateFailsAlone) {
  if (!HaveTools()) GTEST_SKIP() << "needs sox, ffmpeg and ffprobe";
  JoinHarness h;
  const std::string a = h.Tone("a.wav", 44100, 1, 16, 0.5), slow = h.File("slow.wav");
  // 192000 Hz is more than 1024 times 100 Hz.
  WavBuilder().Fmt(1, 1, 100, 16).Data(NoisePcm16(1, 100)).Write(slow);
  const std::string out = h.File("out.wav");
  h.Join().JoinFormat(192000, 1);
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(192000, 1, 16);
  h.JoinInto(out, {a, slow});
  EXPECT_EQ(h.recorder.Outcomes(),
            (std::vector<std::string>{"Error 5: Can't init conversion", "Done"}));
  // Half a second at 192000 Hz is 96000 mono frames of 2 bytes, so the skipped entry added
  // nothing.
  EXPECT_EQ(WavDataChunk(out).size(), size_t{96000} * 2);
}

// ---- the new settings, as every setting: refused while joining, kept after ----

TEST(JoinSettings, AreRefusedWhileAJoinRunsAndKeptAcrossJoins) {
  ASSERT_TRUE(HaveTool("sox"));
  JoinHarness h;
  const std::string a = h.Tone("a.wav", 8000, 1, 16, 0.5);
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(8000, 1, 16);
  // The list below holds one entry, which joins only with this setting on.
  h.Join().SingleEntryJoins(VB_TRUE);
  h.Join().JoinFormat(8000, 1);
  // The values for SingleEntryJoins and JoinFormat differ from those set above, so a call that
  // took effect in spite of the join would show in the getters at the end.
  const std::vector<std::pair<const char*, std::function<void()>>> setters = {
      {"SingleEntryJoins", [&] { h.Join().SingleEntryJoins(VB_FALSE); }},
      {"AudioFilesAddMs", [&] { h.Join().AudioFilesAddMs(a, 0, 0); }},
      {"JoinFormat", [&] { h.Join().JoinFormat(44100, 2); }},
      {"SetOGGQuality", [&] { h.Join().SetOGGQuality(5.5f); }},
  };
  std::vector<std::string> refused;
  h.recorder.onProgress = [&](int32_t, int32_t) {
    // Once a round has recorded refusals, later Progress events do nothing, in the second join
    // too, so no name is counted twice.
    if (!refused.empty()) return;
    for (const auto& [szName, set] : setters) {
      try {
        set();
      } catch (const ComponentError& e) {
        // The exception is caught inside the handler because one that leaves it would end the
        // join. Another error number isn't recorded and shows up as a short count below.
        if (e.Number() == 5) refused.push_back(szName);
      }
    }
  };
  // The second round sets nothing again: had the first join dropped SingleEntryJoins, this one
  // would end in an Error instead of Done.
  for (int i = 0; i < 2; ++i) {
    h.JoinInto(h.File("out.wav"), {a});
    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  }
  EXPECT_EQ(refused.size(), setters.size());
  EXPECT_EQ(h.Join().SingleEntryJoins(), VB_TRUE);
  int32_t lRate = 0;
  int16_t nChannels = 0;
  std::as_const(h.Join()).JoinFormat(lRate, nChannels);
  EXPECT_EQ(std::make_pair(lRate, nChannels), std::make_pair(8000, int16_t{1}));
}

} // namespace
} // namespace trackfuse::test
