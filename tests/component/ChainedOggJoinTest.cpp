// Chained Ogg Vorbis files (oggenc links put one after the other with cat)
// whose links change rate or channels: every link is joined, converted to
// the join's format, and the length the component reports is what it writes.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/OggFiles.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Filled by position, so the field order matters: {22050, 1, 3.0, 1000} is three seconds of mono
// at 22050 Hz with a 1000 Hz tone.
struct Link {
  uint32_t nRate;
  uint16_t nChannels;
  double seconds;
  double hz;
};

class ChainedOggJoin : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"sox", "oggenc", "oggdec", "ffmpeg"})
      ASSERT_TRUE(HaveTool(tool)) << tool;
    // Every test reads its result back as WAV data, so the target is set once here.
    h.Join().JoinTo(JOIN_TO_WAV);
  }

  // One oggenc file per link, and the chain of them; returns the links' paths.
  std::vector<std::string> Chain(const std::string& name, const std::vector<Link>& links) {
    std::vector<std::string> parts;
    std::string sCat = "cat";
    for (const Link& link : links) {
      // The count of links made so far numbers the files: chained0, chained1 and so on. The chain
      // itself has no number, so it cannot overwrite a link.
      const std::string sStem = name + std::to_string(parts.size());
      const std::string sWav = h.File(sStem + ".wav");
      SoxTone(sWav, link.nRate, link.nChannels, 16, link.seconds, "", link.hz);
      parts.push_back(h.File(sStem + ".ogg"));
      RunOrFail(ExpandCommand("oggenc -Q {in} -o {out}", sWav, parts.back()));
      sCat += " " + Quote(parts.back());
    }
    // Ogg allows complete streams to follow one another in a file, so plain cat yields a valid
    // chain. The separate links are kept because the tests decode them one by one for reference.
    RunOrFail(sCat + " > " + Quote(h.File(name + ".ogg")));
    return parts;
  }

  // Gives the length in milliseconds. The file is closed again before returning, so the join that
  // follows starts with none open.
  int32_t DurationOf(const std::string& sPath) {
    EXPECT_EQ(h.Join().OpenFile(sPath), 0) << sPath;
    const int32_t ms = h.Join().Info_Duration();
    h.Join().CloseFile();
    return ms;
  }

  // The entry's percents rise through its whole length, the last link's
  // included, and end on 100.
  void ExpectProgressThroughToTheEnd(int32_t lTrack) {
    const std::vector<int32_t> percents = h.recorder.PercentsOf(lTrack);
    ASSERT_FALSE(percents.empty()) << lTrack;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << lTrack;
    EXPECT_EQ(percents.back(), 100) << lTrack;
    // A value from 75 to 99 shows that progress is still reported inside the last link, which
    // starts at 40% of the chain in one test and at 33% in the other. A jump straight to 100 would
    // fail.
    EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int32_t p) {
      return p >= 75 && p < 100;
    })) << lTrack;
  }

  JoinHarness h;
};

// Within a few frames: the resampler may round a link's length.
constexpr size_t kSlackBytes = 4 * 8;

TEST_F(ChainedOggJoin, EveryLinkIsJoinedInTheFirstEntrysFormat) {
  // Two links of the first layout (one run, joined as one stream), then a
  // link of another rate and channel count.
  const std::vector<std::string> links =
      Chain("chained", {{44100, 2, 1.0, 440}, {44100, 2, 1.0, 550}, {22050, 1, 3.0, 1000}});
  const std::string chained = h.File("chained.ogg");
  const std::string pcm = h.Tone("pcm.wav", 44100, 2, 16, 0.5);
  // 1 s + 1 s + 3 s, each link timed at its own rate.
  EXPECT_EQ(DurationOf(chained), 5000);

  h.JoinInto(h.File("out.wav"), {pcm, chained, pcm});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const Bytes data = WavDataChunk(h.File("out.wav")), plain = WavDataChunk(pcm);
  // These links already have the join's format and must come through unconverted, so they are
  // compared byte for byte.
  const Bytes firstRun = Concat({OggdecDecode(links[0]), OggdecDecode(links[1])});
  // The reference for the converted link comes from FFmpeg, whose resampler need not give
  // identical samples, so only a close likeness is asked for below.
  const Bytes lastLink = FfmpegDecode(links[2], "s16le", 44100, 2);
  ASSERT_EQ(firstRun.size(), 2u * 44100 * 4);
  // The output is pcm, chain, pcm, so taking off the two plain tones leaves the bytes the chain
  // produced. The slack of 32 bytes is 8 stereo frames.
  const size_t cbChained = data.size() - 2 * plain.size();
  EXPECT_NEAR(static_cast<double>(cbChained), 5.0 * 44100 * 4, kSlackBytes);
  EXPECT_NEAR(Ffprobe(h.File("out.wav")).durationSeconds, 6.0, 0.001);

  EXPECT_EQ(Slice(data, 0, plain.size()), plain);
  EXPECT_EQ(Slice(data, plain.size(), firstRun.size()), firstRun);
  const Bytes converted = Slice(data, plain.size() + firstRun.size(), cbChained - firstRun.size());
  EXPECT_GT(BestLagCorrelation(Samples16(converted), Samples16(lastLink), 64), 0.99);
  // Located from the end of the data, because rounding in the converted link may move where this
  // tone starts.
  EXPECT_EQ(Slice(data, data.size() - plain.size(), plain.size()), plain);
  // Entries count from 1, so the chain is the second.
  ExpectProgressThroughToTheEnd(2);
}

TEST_F(ChainedOggJoin, AChainThatStartsTheJoinSetsItsFormatFromItsFirstLink) {
  const std::vector<std::string> links =
      Chain("chained", {{22050, 1, 1.0, 440}, {48000, 2, 2.0, 700}});
  const std::string chained = h.File("chained.ogg");
  const std::string pcm = h.Tone("pcm.wav", 22050, 1, 16, 0.5);
  EXPECT_EQ(DurationOf(chained), 3000);
  // The same layout as the chain's first link, so that link needs no conversion and the second one
  // does.
  h.Join().SetWAVVals(22050, 1, 16);

  h.JoinInto(h.File("out.wav"), {chained, pcm});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const ProbedStream probed = Ffprobe(h.File("out.wav"));
  EXPECT_EQ(probed.sampleRate, 22050u);
  EXPECT_EQ(probed.channels, 1u);
  const Bytes data = WavDataChunk(h.File("out.wav")), plain = WavDataChunk(pcm);
  const Bytes first = OggdecDecode(links[0]);
  const Bytes second = FfmpegDecode(links[1], "s16le", 22050, 1);
  // At 44100 bytes a second, 1 s + 2 s + 0.5 s is about 154350 bytes. The slack amounts to 16
  // frames here, as a mono frame has 2 bytes.
  EXPECT_NEAR(static_cast<double>(data.size()), first.size() + second.size() + plain.size(),
              kSlackBytes);
  EXPECT_EQ(Slice(data, 0, first.size()), first);
  EXPECT_GT(BestLagCorrelation(Samples16(Slice(data, first.size(), second.size())),
                               Samples16(second), 64),
            0.99);
  EXPECT_EQ(Slice(data, data.size() - plain.size(), plain.size()), plain);
  ExpectProgressThroughToTheEnd(1);
}

TEST_F(ChainedOggJoin, AStartInALaterLinkJoinsFromThere) {
  const std::vector<std::string> links =
      Chain("chained", {{44100, 2, 2.0, 440}, {22050, 1, 3.0, 1000}});
  const std::string pcm = h.Tone("pcm.wav", 44100, 2, 16, 0.5);
  // The size check further down allows no slack, so the one-second window has to be cut to the
  // exact frame.
  h.Join().ExactWindows(VB_TRUE);
  h.Join().AudioFilesClear();
  h.Join().AudioFilesAdd(pcm, -1, -1);
  // Start and length are in seconds. The first link lasts 2 s, so a start of 3 falls 1 s into the
  // second link, and nothing of the first may be heard.
  h.Join().AudioFilesAdd(h.File("chained.ogg"), 3, 1);
  h.Join().Destination(h.File("out.wav"));
  // Events recorded earlier are dropped, so that the outcomes belong to this join alone.
  h.recorder.events.clear();
  h.RunJoin();
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const Bytes data = WavDataChunk(h.File("out.wav")), plain = WavDataChunk(pcm);
  ASSERT_EQ(data.size(), plain.size() + 44100u * 4);
  // One second from 1 s into the second link.
  const Bytes wanted = Slice(FfmpegDecode(links[1], "s16le", 44100, 2), 44100u * 4, 44100u * 4);
  EXPECT_GT(
      BestLagCorrelation(Samples16(Slice(data, plain.size(), 44100u * 4)), Samples16(wanted), 64),
      0.99);
}

TEST_F(ChainedOggJoin, ALinkInALayoutNotServedIsAReadErrorAfterWhatCameBefore) {
  // The second link has three channels, which is what the read error is about.
  const std::vector<std::string> links =
      Chain("chained", {{44100, 2, 1.0, 440}, {44100, 3, 1.0, 440}});
  const std::string pcm = h.Tone("pcm.wav", 44100, 2, 16, 0.5);
  h.JoinInto(h.File("out.wav"), {pcm, h.File("chained.ogg"), pcm});
  const std::vector<std::string> outcomes = h.recorder.Outcomes();
  // The error does not end the join: it is reported first, and the join still finishes with
  // "Done".
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0], "Error 13: Can't read source file");
  EXPECT_EQ(outcomes[1], "Done");
  const Bytes data = WavDataChunk(h.File("out.wav")), plain = WavDataChunk(pcm);
  const Bytes first = OggdecDecode(links[0]);
  // The size is exact: both plain tones and the first link, with no silence or partial data in
  // place of the link that could not be read.
  ASSERT_EQ(data.size(), 2 * plain.size() + first.size());
  EXPECT_EQ(Slice(data, plain.size(), first.size()), first);
}

} // namespace
} // namespace trackfuse::test
