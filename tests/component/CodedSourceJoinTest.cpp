// Joins of WAV sources coded by sox and by ffmpeg, alone and mixed with PCM
// sources; the joined samples are compared with what ffmpeg decodes from
// each source.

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

struct CodedSource {
  const char* szName;
  const char* szCommand; // makes {out} from {in}
  // Largest difference to ffmpeg's decoding, per sample.
  int maxDifference;
};

// Inputs at 22.05 kHz stereo.
const CodedSource kStereoSources[] = {
    {"sox IMA ADPCM", "sox {in} -e ima-adpcm {out}", 0},
    {"sox MS ADPCM", "sox {in} -e ms-adpcm {out}", 0},
    {"sox A-law", "sox {in} -e a-law {out}", 0},
    {"sox u-law", "sox {in} -e u-law {out}", 0},
    {"ffmpeg IMA ADPCM", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ima_wav {out}", 0},
    {"ffmpeg MS ADPCM", "ffmpeg -v error -nostdin -i {in} -c:a adpcm_ms {out}", 0},
    {"ffmpeg A-law", "ffmpeg -v error -nostdin -i {in} -c:a pcm_alaw {out}", 0},
    {"ffmpeg u-law", "ffmpeg -v error -nostdin -i {in} -c:a pcm_mulaw {out}", 0},
    {"ffmpeg MP3", "ffmpeg -v error -nostdin -i {in} -c:a libmp3lame -b:a 96k {out}", 1},
};

// Inputs at 8 kHz mono, where GSM 6.10 lives.
const CodedSource kMonoSources[] = {
    {"sox GSM 6.10", "sox {in} -e gsm-full-rate {out}", 0},
    {"ffmpeg GSM 6.10", "ffmpeg -v error -nostdin -i {in} -c:a libgsm_ms {out}", 0},
    {"sox u-law", "sox {in} -e u-law {out}", 0},
};

class CodedSourceJoin : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffmpeg"));
    h.Join().JoinTo(JOIN_TO_WAV);
    h.Join().Destination(Out());
  }
  std::string Out() const { return h.File("out.wav"); }
  std::string Code(const CodedSource& source, const std::string& in, const std::string& name) {
    const std::string out = h.File(name);
    RunOrFail(ExpandCommand(source.szCommand, in, out));
    return out;
  }
  // PCM, the coded source, PCM: each part of the output is that source as
  // ffmpeg decodes it.
  void ExpectJoinedAsFfmpegDecodes(const CodedSource& source, const std::string& pcm,
                                   const std::string& coded) {
    SCOPED_TRACE(source.szName);
    h.JoinInto(Out(), {pcm, coded, pcm});
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    const Bytes data = WavDataChunk(Out()), plain = WavDataChunk(pcm);
    const Bytes decoded = FfmpegDecode(coded);
    ASSERT_EQ(data.size(), 2 * plain.size() + decoded.size());
    EXPECT_EQ(Slice(data, 0, plain.size()), plain);
    const Bytes middle = Slice(data, plain.size(), decoded.size());
    if (source.maxDifference == 0)
      EXPECT_EQ(middle, decoded);
    else
      EXPECT_LE(MaxDifference16(middle, decoded), source.maxDifference);
    EXPECT_EQ(Slice(data, plain.size() + decoded.size(), plain.size()), plain);
  }
  JoinHarness h;
};

TEST_F(CodedSourceJoin, StereoSourcesDecodeAsFfmpegDecodesThem) {
  h.Join().SetWAVVals(22050, 2, 16);
  const std::string pcm = h.Tone("pcm.wav", 22050, 2, 16, 0.4);
  const std::string tone = h.Tone("tone.wav", 22050, 2, 16, 0.7);
  int n = 0;
  for (const CodedSource& source : kStereoSources)
    ExpectJoinedAsFfmpegDecodes(source, pcm,
                                Code(source, tone, "coded" + std::to_string(n++) + ".wav"));
}

TEST_F(CodedSourceJoin, MonoSourcesDecodeAsFfmpegDecodesThem) {
  h.Join().SetWAVVals(8000, 1, 16);
  const std::string pcm = h.Tone("pcm.wav", 8000, 1, 16, 0.4);
  const std::string tone = h.Tone("tone.wav", 8000, 1, 16, 0.7);
  int n = 0;
  for (const CodedSource& source : kMonoSources)
    ExpectJoinedAsFfmpegDecodes(source, pcm,
                                Code(source, tone, "coded" + std::to_string(n++) + ".wav"));
}

// Coded formats decode to 16 bits only; after an 8-bit first entry they are
// narrowed as ffmpeg narrows their 16-bit samples.
TEST_F(CodedSourceJoin, AnEightBitJoinTakesCodedSourcesToo) {
  h.Join().SetWAVVals(8000, 1, 8);
  const std::string first = h.Tone("first.wav", 8000, 1, 8, 0.3);
  const std::string tone = h.Tone("tone.wav", 8000, 1, 16, 0.5);
  const std::string alaw = Code({"sox A-law", "sox {in} -e a-law {out}", 0}, tone, "alaw.wav");
  h.JoinInto(Out(), {first, alaw});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_EQ(Ffprobe(Out()).bits, 8);
  const Bytes data = WavDataChunk(Out()), head = WavDataChunk(first);
  EXPECT_EQ(Slice(data, head.size(), data.size()), FfmpegDecode(alaw, "u8"));
}

} // namespace
} // namespace trackfuse::test
