// Channel maps: equal counts pass through, one channel is duplicated, many
// are averaged into one, any other pair is mixed by the speaker layouts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/acm/mmreg.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

TEST(AcmChannels, MonoIsDuplicatedIntoEveryChannel) {
  const Bytes mono = SinePcm16(22050, 1, 3000);
  const ConvertRun run = ConvertLikeReader(MakeFormat(WAVE_FORMAT_PCM, 1, 22050, 16),
                                           MakeFormat(WAVE_FORMAT_PCM, 4, 22050, 16), mono, 8000);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);
  const auto in = Samples16(mono), out = Samples16(run.output);
  ASSERT_EQ(out.size(), in.size() * 4);
  for (size_t f = 0; f < in.size(); ++f)
    for (size_t c = 0; c < 4; ++c)
      ASSERT_EQ(out[f * 4 + c], in[f]) << "frame " << f;
}

TEST(AcmChannels, StereoIsAveragedIntoMono) {
  // Pairs whose mean is exact, halfway, and at the extremes.
  const std::vector<int16_t> stereo = {100,   300,    1,      2,     -1,     -2, 32767,
                                       32767, -32768, -32768, 32767, -32768, 3,  4};
  const Bytes data = Pcm16Bytes(stereo);
  const ConvertRun run = ConvertLikeReader(MakeFormat(WAVE_FORMAT_PCM, 2, 8000, 16),
                                           MakeFormat(WAVE_FORMAT_PCM, 1, 8000, 16), data, 800);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);
  // The mean is taken in 32 bits and then narrowed like every other width
  // change: the top 16 bits are kept.
  const std::vector<int16_t> expected = {200, 1, -2, 32767, -32768, -1, 3};
  EXPECT_EQ(Samples16(run.output), expected);
}

TEST(AcmChannels, SixChannelFloatFromFfmpegAveragesToMono) {
  ASSERT_TRUE(HaveTool("ffmpeg"));
  TempDir dir;
  const std::string path = dir.File("6ch.wav");
  // ffmpeg writes more than two channels as an extensible record.
  RunOrFail("ffmpeg -v error -nostdin -f lavfi -i 'sine=frequency=500:sample_rate=48000:"
            "duration=0.3' -af 'pan=6c|c0=c0|c1=0.5*c0|c2=0*c0|c3=-0.25*c0|c4=c0|c5=0.1*c0' "
            "-c:a pcm_f32le " +
            Quote(path));
  const FormatRecord src = WavFormat(path);
  ASSERT_EQ(src.Wfx()->wFormatTag, WAVE_FORMAT_EXTENSIBLE);
  const Bytes data = WavDataChunk(path);
  const ConvertRun run =
      ConvertLikeReader(src, MakeFormat(WAVE_FORMAT_PCM, 1, 48000, 16), data, 9600);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);

  const size_t nFrames = data.size() / 24;
  const auto out = Samples16(run.output);
  ASSERT_EQ(out.size(), nFrames);
  for (size_t f = 0; f < nFrames; ++f) {
    double sum = 0;
    for (size_t c = 0; c < 6; ++c) {
      float v;
      std::memcpy(&v, &data[f * 24 + c * 4], 4);
      sum += v;
    }
    ASSERT_EQ(out[f], static_cast<int16_t>(std::nearbyint(sum / 6 * 32768))) << "frame " << f;
  }
}

struct MixCase {
  const char* sWhat;
  const char* sLayout; // ffmpeg's name for the source layout
  uint16_t nSrcChannels;
  const char* sCodec; // how ffmpeg stores the source
  uint16_t nDstChannels;
  uint16_t nDstBits;
  int maxDiff; // against ffmpeg's own mix, in destination steps
};

void PrintTo(const MixCase& c, std::ostream* os) { *os << c.sWhat; }

// One tone per channel (the LFE low), loud enough that an unscaled mix of
// the in-phase channels would clip.
std::string ToneExpression(uint16_t nChannels) {
  std::ostringstream expr;
  for (uint16_t c = 0; c < nChannels; ++c)
    expr << (c ? "|" : "") << "0.9*sin(2*PI*" << (c % 2 ? 440 : 660) << "*t)";
  return expr.str();
}

int MaxDifference(const Bytes& ours, const Bytes& theirs, uint16_t nBits) {
  int maxDiff = 0;
  for (size_t i = 0; i < ours.size(); i += nBits / 8) {
    const int a =
        nBits == 8 ? ours[i] : Samples16(Bytes(ours.begin() + i, ours.begin() + i + 2))[0];
    const int b =
        nBits == 8 ? theirs[i] : Samples16(Bytes(theirs.begin() + i, theirs.begin() + i + 2))[0];
    maxDiff = std::max(maxDiff, std::abs(a - b));
  }
  return maxDiff;
}

class AcmChannelMix : public ::testing::TestWithParam<MixCase> {};

TEST_P(AcmChannelMix, MatchesFfmpegsOwnMix) {
  const MixCase& c = GetParam();
  ASSERT_TRUE(HaveTool("ffmpeg"));
  TempDir dir;
  const std::string path = dir.File("in.wav");
  RunOrFail("ffmpeg -v error -nostdin -f lavfi -i 'aevalsrc=" + ToneExpression(c.nSrcChannels) +
            ":s=48000:c=" + c.sLayout + ":d=0.25' -c:a " + c.sCodec + " " + Quote(path));
  const ConvertRun run = ConvertLikeReader(
      WavFormat(path), MakeFormat(WAVE_FORMAT_PCM, c.nDstChannels, 48000, c.nDstBits),
      WavDataChunk(path), 9600);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);
  const Bytes theirs = FfmpegDecode(path, c.nDstBits == 8 ? "u8" : "s16le", 0, c.nDstChannels);
  ASSERT_EQ(run.output.size(), theirs.size());
  EXPECT_LE(MaxDifference(run.output, theirs, c.nDstBits), c.maxDiff);
}

const MixCase kMixCases[] = {
    {"five_one_to_stereo", "5.1", 6, "pcm_s16le", 2, 16, 1},
    {"five_one_side_to_stereo", "5.1(side)", 6, "pcm_s16le", 2, 16, 1},
    {"seven_one_to_five_one", "7.1", 8, "pcm_s16le", 6, 16, 1},
    {"quad_to_stereo", "quad", 4, "pcm_s16le", 2, 16, 1},
    {"five_one_u8_to_stereo_u8", "5.1", 6, "pcm_u8", 2, 8, 1},
    {"five_one_to_stereo_u8", "5.1", 6, "pcm_s16le", 2, 8, 1},
    {"stereo_to_four", "stereo", 2, "pcm_s16le", 4, 16, 0},
    {"stereo_to_five_one", "stereo", 2, "pcm_s16le", 6, 16, 0},
    {"five_one_s24_to_stereo", "5.1", 6, "pcm_s24le", 2, 16, 1},
    {"five_one_float_to_stereo", "5.1", 6, "pcm_f32le", 2, 16, 1},
};
INSTANTIATE_TEST_SUITE_P(Layouts, AcmChannelMix, ::testing::ValuesIn(kMixCases),
                         [](const auto& info) { return std::string(info.param.sWhat); });

// A plain record has no speaker mask: the usual layout of its count is
// assumed, as ffmpeg does.
TEST(AcmChannels, PlainSixChannelRecordMixesAsFiveOne) {
  ASSERT_TRUE(HaveTool("ffmpeg"));
  TempDir dir;
  const std::string extensible = dir.File("ext.wav"), plain = dir.File("plain.wav");
  RunOrFail("ffmpeg -v error -nostdin -f lavfi -i 'aevalsrc=" + ToneExpression(6) +
            ":s=44100:c=5.1(side):d=0.2' -c:a pcm_s16le " + Quote(extensible));
  const Bytes data = WavDataChunk(extensible);
  WavBuilder().Fmt(WAVE_FORMAT_PCM, 6, 44100, 16).Data(data).Write(plain);
  const ConvertRun run =
      ConvertLikeReader(WavFormat(plain), MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16), data, 8820);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);
  const Bytes theirs = FfmpegDecode(extensible, "s16le", 0, 2);
  ASSERT_EQ(run.output.size(), theirs.size());
  EXPECT_LE(MaxDifference(run.output, theirs, 16), 1);
}

// Counts without a usual layout, or masks no mix can place, fold channel i
// onto channel i modulo the smaller count, scaled so it cannot clip.
TEST(AcmChannels, ChannelsWithoutKnownSpeakersFoldByIndex) {
  const int16_t kLevel[9] = {9000, -3000, 6000, 1200, -4500, 300, 2400, 900, 1500};
  std::vector<int16_t> frames;
  for (int f = 0; f < 100; ++f)
    frames.insert(frames.end(), std::begin(kLevel), std::end(kLevel));
  const Bytes nine = Pcm16Bytes(frames);
  const ConvertRun down = ConvertLikeReader(MakeFormat(WAVE_FORMAT_PCM, 9, 8000, 16),
                                            MakeFormat(WAVE_FORMAT_PCM, 2, 8000, 16), nine, 1600);
  ASSERT_EQ(down.result, MMSYSERR_NOERROR);
  const auto out = Samples16(down.output);
  ASSERT_EQ(out.size(), 200u);
  // Five sources feed the left output, four the right; both rows / 5.
  EXPECT_EQ(out[0], (9000 + 6000 - 4500 + 2400 + 1500) / 5);
  EXPECT_EQ(out[1], (-3000 + 1200 + 300 + 900) / 5);

  const ConvertRun up = ConvertLikeReader(MakeFormat(WAVE_FORMAT_PCM, 2, 8000, 16),
                                          MakeFormat(WAVE_FORMAT_PCM, 9, 8000, 16),
                                          Bytes(nine.begin(), nine.begin() + 400), 1800);
  ASSERT_EQ(up.result, MMSYSERR_NOERROR);
  const auto wide = Samples16(up.output);
  ASSERT_EQ(wide.size(), 900u);
  for (int c = 0; c < 9; ++c)
    EXPECT_EQ(wide[static_cast<size_t>(c)], c % 2 ? -3000 : 9000) << "channel " << c;

  // Front left without its right: no speaker mix, so the fold.
  FormatRecord lopsided = MakeExtensible(WAVE_FORMAT_PCM, 3, 8000, 16, 16);
  lopsided.bytes[20] = 0x01 | 0x04 | 0x08;
  const Bytes three(nine.begin(), nine.begin() + 6);
  const ConvertRun fold =
      ConvertLikeReader(lopsided, MakeFormat(WAVE_FORMAT_PCM, 2, 8000, 16), three, 400);
  ASSERT_EQ(fold.result, MMSYSERR_NOERROR);
  EXPECT_EQ(Samples16(fold.output), (std::vector<int16_t>{(9000 + 6000) / 2, -3000 / 2}));
}

TEST(AcmChannels, MixAndRateChangeInOneStream) {
  ASSERT_TRUE(HaveTool("ffmpeg"));
  TempDir dir;
  const std::string path = dir.File("in.wav");
  RunOrFail("ffmpeg -v error -nostdin -f lavfi -i 'aevalsrc=" + ToneExpression(6) +
            ":s=48000:c=5.1:d=0.5' -c:a pcm_s16le " + Quote(path));
  const ConvertRun run = ConvertLikeReader(
      WavFormat(path), MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16), WavDataChunk(path), 88200);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);
  const auto theirs = Samples16(FfmpegDecode(path, "s16le", 44100, 2));
  EXPECT_NEAR(static_cast<double>(run.output.size() / 2), static_cast<double>(theirs.size()), 4);
  EXPECT_GT(Correlation(Samples16(run.output), theirs), 0.999);
}

} // namespace
} // namespace trackfuse::test
