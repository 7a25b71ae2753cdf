// Joins to every coded format the catalogue offers, chosen by name as a
// host chooses them; the files are read back by ffprobe, sox and ffmpeg.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

const std::vector<std::string> kAllTags{"PCM",         "IMA ADPCM",   "Microsoft ADPCM",
                                        "CCITT A-Law", "CCITT u-Law", "GSM 6.10",
                                        "MPEG Layer-3"};

struct CodedTarget {
  const char* szTag;
  const char* szFormat;
  const char* szFfmpegCodec;
  uint32_t nRate;
  uint16_t nChannels;
  bool bSoxReads;
  // Samples per channel the file may hold beyond the inputs': the last
  // block's padding, and for MP3 the encoder's delay and padding.
  uint32_t nSlackFrames;
};

const CodedTarget kCodedTargets[] = {
    {"IMA ADPCM", "22.050 kHz, 4 Bit, Stereo", "adpcm_ima_wav", 22050, 2, true, 1017},
    {"Microsoft ADPCM", "44.100 kHz, 4 Bit, Stereo", "adpcm_ms", 44100, 2, true, 2036},
    {"CCITT A-Law", "16.000 kHz, 8 Bit, Mono", "pcm_alaw", 16000, 1, true, 0},
    {"CCITT u-Law", "48.000 kHz, 8 Bit, Stereo", "pcm_mulaw", 48000, 2, true, 0},
    {"GSM 6.10", "8.000 kHz, Mono", "gsm_ms", 8000, 1, true, 320},
    {"MPEG Layer-3", "128 kBit/s, 44.100 kHz, Stereo", "mp3", 44100, 2, false, 3 * 1152},
};

// The best correlation of b against a delayed by 0 to maxLag samples per
// channel: a codec may delay the signal (MP3 by about a thousand samples).
double BestCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                       uint16_t nChannels, size_t maxLag) {
  double best = -1;
  for (size_t lag = 0; lag <= maxLag && lag * nChannels < b.size(); ++lag) {
    const std::vector<int16_t> shifted(b.begin() + static_cast<long>(lag * nChannels), b.end());
    best = std::max(best, Correlation(a, shifted));
    if (best > 0.99) break;
  }
  return best;
}

class CodedTargetJoin : public ::testing::TestWithParam<CodedTarget> {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffprobe"));
    h.Join().JoinTo(JOIN_TO_ACM);
  }
  std::string Out() const { return h.File("out.wav"); }
  JoinHarness h;
};

// An 8-bit 22.05 kHz first entry and a 16-bit 44.1 kHz one reach every
// codec: width, rate and channels change before it, in one stream.
TEST_P(CodedTargetJoin, MixedSourcesJoinIntoAFileTheToolsRead) {
  const CodedTarget& t = GetParam();
  const std::string a = h.Tone("a.wav", 22050, 2, 8, 0.6), b = h.Tone("b.wav", 44100, 2, 16, 0.5);
  h.Join().SetACM(t.szTag, t.szFormat);
  h.JoinInto(Out(), {a, b});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});

  const ProbedStream s = Ffprobe(Out());
  EXPECT_EQ(s.codec, t.szFfmpegCodec);
  EXPECT_EQ(s.sampleRate, t.nRate);
  EXPECT_EQ(s.channels, t.nChannels);
  if (t.bSoxReads) RunOrFail("sox -V1 " + Quote(Out()) + " -t raw /dev/null");

  const Bytes expected = Concat({FfmpegDecode(a, "s16le", t.nRate, t.nChannels),
                                 FfmpegDecode(b, "s16le", t.nRate, t.nChannels)});
  const Bytes decoded = FfmpegDecode(Out());
  const size_t cbFrame = 2u * t.nChannels;
  EXPECT_GE(decoded.size() + t.nRate / 100 * cbFrame, expected.size()); // resamplers' edges
  EXPECT_LE(decoded.size(), expected.size() + (t.nSlackFrames + t.nRate / 100) * cbFrame);
  EXPECT_GT(BestCorrelation(Samples16(expected), Samples16(decoded), t.nChannels, 2500), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodedTargetJoin, ::testing::ValuesIn(kCodedTargets),
                         [](const ::testing::TestParamInfo<CodedTarget>& info) {
                           std::string name = info.param.szFfmpegCodec;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

class CodedCatalogue : public ::testing::Test {
protected:
  std::vector<std::string> Tags(int32_t lRate, int32_t lChannels, int32_t lBits) {
    h.recorder.tagCodecs.clear();
    h.Join().GetTags(1, lRate, lChannels, lBits, ACM_CONVERT);
    return h.recorder.tagCodecs;
  }
  JoinHarness h;
};

TEST_F(CodedCatalogue, EveryCodecTakesPhoneAndCdAudio) {
  EXPECT_EQ(Tags(8000, 1, 16), kAllTags);
  EXPECT_EQ(Tags(44100, 2, 16), kAllTags);
  EXPECT_EQ(Tags(22050, 2, 8), kAllTags);
}

// Sources whose lengths do not divide into the codec's blocks lose nothing
// at the boundaries: only the last block is padded.
TEST_F(CodedCatalogue, OddLengthSourcesReachImaAdpcmWhole) {
  ASSERT_TRUE(HaveTool("ffmpeg"));
  const uint32_t frames[] = {6917, 5003, 1};
  std::vector<std::string> entries;
  for (uint32_t nFrames : frames) {
    const std::string path = h.File("in" + std::to_string(entries.size()) + ".wav");
    WavBuilder().Fmt(1, 1, 22050, 16).Data(SinePcm16(22050, 1, nFrames)).Write(path);
    entries.push_back(path);
  }
  h.Join().SetACM("IMA ADPCM", "22.050 kHz, 4 Bit, Mono");
  h.Join().JoinTo(JOIN_TO_ACM);
  h.JoinInto(h.File("out.wav"), entries);
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const size_t nDecoded = FfmpegDecode(h.File("out.wav")).size() / 2;
  const size_t nInput = 6917 + 5003 + 1;
  constexpr size_t kSamplesPerBlock = 1017; // of 512-byte mono blocks
  EXPECT_GE(nDecoded, nInput);
  EXPECT_LT(nDecoded, nInput + kSamplesPerBlock);
}

} // namespace
} // namespace trackfuse::test
