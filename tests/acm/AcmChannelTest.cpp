// Channel maps: equal counts pass through, one channel is duplicated, many
// are averaged into one; nothing else is offered.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/acm/mmreg.h"
#include "tests/acm/AcmTestSupport.h"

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
  Bytes data;
  for (int16_t v : stereo) {
    data.push_back(static_cast<uint8_t>(v));
    data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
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

TEST(AcmChannels, OtherMapsAreNotPossible) {
  HACMSTREAM has = nullptr;
  const FormatRecord stereo = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  const FormatRecord six = MakeFormat(WAVE_FORMAT_PCM, 6, 44100, 16);
  EXPECT_EQ(acmStreamOpen(&has, stereo.Wfx(), six.Wfx()), ACMERR_NOTPOSSIBLE);
  EXPECT_EQ(acmStreamOpen(&has, six.Wfx(), stereo.Wfx()), ACMERR_NOTPOSSIBLE);
  EXPECT_EQ(has, nullptr);
}

} // namespace
} // namespace trackfuse::test
