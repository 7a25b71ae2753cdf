// Joins whose sources and target differ in channel count, and sources whose
// format records are hostile; outputs read back by ffprobe, sox and ffmpeg.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

class ChannelJoin : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffmpeg"));
    h.Join().JoinTo(JOIN_TO_WAV);
    h.Join().Destination(Out());
  }
  std::string Out() const { return h.File("out.wav"); }
  std::string Tone(const std::string& name, uint16_t nChannels, double secs) {
    const std::string path = h.File(name);
    SoxTone(path, 44100, nChannels, 16, secs);
    return path;
  }
  JoinHarness h;
};

TEST_F(ChannelJoin, FiveOneSourceIsDownmixedIntoAStereoList) {
  const std::string a = Tone("a.wav", 2, 0.5), c = Tone("c.wav", 2, 0.3);
  const std::string b = h.File("b.wav");
  // Six different tones, in phase, near full scale: a mix that is not
  // scaled down would clip.
  RunOrFail("ffmpeg -v error -nostdin -f lavfi -i 'aevalsrc=0.9*sin(2*PI*440*t)|"
            "0.9*sin(2*PI*440*t)|0.9*sin(2*PI*440*t)|0.5*sin(2*PI*50*t)|0.9*sin(2*PI*440*t)|"
            "0.9*sin(2*PI*660*t):s=44100:c=5.1:d=0.7' -c:a pcm_s16le " +
            Quote(b));
  for (const auto& p : {a, b, c})
    h.Join().AudioFilesAdd(p, -1, -1);
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const ProbedStream s = Ffprobe(Out());
  EXPECT_EQ(s.channels, 2);
  EXPECT_EQ(s.sampleRate, 44100u);
  const Bytes data = WavDataChunk(Out()), first = WavDataChunk(a), third = WavDataChunk(c);
  const Bytes downmix = FfmpegDecode(b, "s16le", 0, 2);
  ASSERT_EQ(data.size(), first.size() + downmix.size() + third.size());
  const auto mid = data.begin() + static_cast<long>(first.size());
  const auto last = mid + static_cast<long>(downmix.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), data.begin()));
  EXPECT_LE(MaxDifference16(Bytes(mid, last), downmix), 1);
  EXPECT_TRUE(std::equal(third.begin(), third.end(), last));
}

TEST_F(ChannelJoin, StereoListJoinsToAFourChannelTarget) {
  const std::string a = Tone("a.wav", 2, 0.6), b = Tone("b.wav", 2, 0.4);
  h.Join().SetWAVVals(44100, 4, 16);
  h.Join().AudioFilesAdd(a, -1, -1);
  h.Join().AudioFilesAdd(b, -1, -1);
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const ProbedStream s = Ffprobe(Out());
  EXPECT_EQ(s.codec, "pcm_s16le");
  EXPECT_EQ(s.channels, 4);
  EXPECT_EQ(RunOrFail("sox --i -c " + Quote(Out())), "4\n");
  // The front pair carries the stereo as it was; the other two are silent,
  // as ffmpeg's own upmix to four channels makes them.
  EXPECT_EQ(FfmpegDecode(Out()),
            Concat({FfmpegDecode(a, "s16le", 0, 4), FfmpegDecode(b, "s16le", 0, 4)}));
}

TEST_F(ChannelJoin, HostileSourceIsSkippedAndTheRestJoins) {
  const std::string a = Tone("a.wav", 2, 0.3), c = Tone("c.wav", 2, 0.3);
  const std::string hostile = h.File("hostile.wav");
  WavBuilder().Fmt(1, 2, 0xFFFFFFFFu, 16).Data(SinePcm16(44100, 2, 4410)).Write(hostile);
  for (const auto& p : {a, hostile, c})
    h.Join().AudioFilesAdd(p, -1, -1);
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(),
            (std::vector<std::string>{"Error 1: Can't open source file", "Done"}));
  EXPECT_EQ(WavDataChunk(Out()), Concat({WavDataChunk(a), WavDataChunk(c)}));
}

} // namespace
} // namespace trackfuse::test
