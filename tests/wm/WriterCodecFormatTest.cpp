// Every format the codec lists offer, written through the writer and read
// back by ffprobe and ffmpeg.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"
#include "tests/wm/WriterHarness.h"

namespace trackfuse::wm::test {
namespace {

using namespace trackfuse::test;

class WriterCodecFormatTest : public ::testing::TestWithParam<ListedFormat> {};

constexpr uint32_t kInputRate = 44100;

// The input's length, and at most two frames more: the padding of the last
// one and the silent frame in front (a frame is at most 2048 samples).
void ExpectDurationNear(const ProbedStream& probed, double seconds, uint32_t nRate) {
  EXPECT_GE(probed.durationSeconds, seconds - 0.001);
  EXPECT_LE(probed.durationSeconds, seconds + 2 * 2048.0 / nRate + 0.001);
}

// Decoded, the file follows the input as ffmpeg converts it to the file's
// rate and channels.
void ExpectFollowsInput(const std::string& sWma, const std::string& sInputWav,
                        const ListedFormat& format) {
  const auto decoded = Samples16(FfmpegDecode(sWma));
  const auto reference =
      Samples16(FfmpegDecode(sInputWav, "s16le", format.sampleRate, format.channels));
  ASSERT_FALSE(decoded.empty());
  EXPECT_GT(Correlation(reference, decoded), 0.9) << format.description;
}

TEST_P(WriterCodecFormatTest, ToneFromCdInputReadsBackAsTheFormat) {
  const ListedFormat& format = GetParam();
  ASSERT_NE(format.sampleRate, 0u) << format.description;
  TempDir dir;
  const PcmInput input{kInputRate, 2, 16};
  const Bytes pcm = SinePcm16(kInputRate, 2, kInputRate / 2, 330.0);
  WavBuilder().Fmt(1, 2, kInputRate, 16).Data(pcm).Write(dir.File("in.wav"));
  const std::string wma = dir.File("out.wma");
  ASSERT_TRUE(WriteWma(wma, format.codecIndex, format.formatIndex, input, pcm).Ok());

  const ProbedStream probed = Ffprobe(wma);
  EXPECT_EQ(probed.codec, format.encoder);
  EXPECT_EQ(probed.sampleRate, format.sampleRate);
  EXPECT_EQ(probed.channels, format.channels);
  ExpectDurationNear(probed, 0.5, format.sampleRate);
  ExpectFollowsInput(wma, dir.File("in.wav"), format);
}

// Loud noise keeps the encoder at its limit: every block must be taken.
TEST_P(WriterCodecFormatTest, FullScaleNoiseIsEncodedWithoutError) {
  const ListedFormat& format = GetParam();
  TempDir dir;
  Bytes noise = NoisePcm16(2, kInputRate / 2, format.formatIndex + 1);
  for (size_t i = 0; i + 1 < noise.size(); i += 2) {
    const int16_t v = static_cast<int16_t>(noise[i] | (noise[i + 1] << 8)) >= 0 ? 32767 : -32768;
    noise[i] = static_cast<uint8_t>(v);
    noise[i + 1] = static_cast<uint8_t>(v >> 8);
  }
  EXPECT_TRUE(
      WriteWma(dir.File("noise.wma"), format.codecIndex, format.formatIndex, {}, noise).Ok());
}

INSTANTIATE_TEST_SUITE_P(EveryListedFormat, WriterCodecFormatTest,
                         ::testing::ValuesIn(AllListedFormats()),
                         [](const auto& info) { return TestNameOf(info.param); });

} // namespace
} // namespace trackfuse::wm::test
