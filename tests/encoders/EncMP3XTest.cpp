// The MP3 writer over LAME: files read back by mp3val, ffprobe and ffmpeg,
// its settings as the library applies them, and its failures.

#include "Control/encoders/EncMP3X.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "Control/stream/cDLL.h"
#include "tests/support/TestSupport.h"

namespace trackfuse {
namespace {

using test::Bytes;

// Feeds pcm in the blocks the encoder asks for; the first failing result.
int32_t EncodeAll(EncMP3X& enc, const std::string& path, const Bytes& pcm, int32_t rate,
                  int16_t channels) {
  int32_t cbBlock = 0;
  int32_t r = enc.Init(path, rate, channels, 16, cbBlock);
  if (r != 0) return r;
  EXPECT_EQ(cbBlock, 20000);
  for (size_t pos = 0; pos < pcm.size(); pos += static_cast<size_t>(cbBlock)) {
    const size_t n = std::min(static_cast<size_t>(cbBlock), pcm.size() - pos);
    r = enc.Encode(pcm.data() + pos, static_cast<int32_t>(n));
    if (r != 0) return r;
  }
  return enc.DeInit();
}

// What every MP3 we write must show: a clean stream whose header frame
// counts its frames, the length of the input, and the input's sound.
void ExpectSoundMp3(const std::string& path, const Bytes& pcm, uint32_t rate, uint16_t channels,
                    bool bHeaderFrame = true) {
  EXPECT_EQ(test::Mp3valProblems(path), "");
  const test::Mp3Frames frames = test::ScanMp3Frames(path);
  ASSERT_GT(frames.nFrames, 1u);
  if (bHeaderFrame) {
    EXPECT_TRUE(frames.headerTag == "Xing" || frames.headerTag == "Info") << frames.headerTag;
    // The header frame itself is not among those it counts.
    EXPECT_EQ(frames.nHeaderFrames, frames.nFrames - 1);
  } else {
    EXPECT_EQ(frames.headerTag, "");
  }

  const test::ProbedStream probed = test::Ffprobe(path);
  EXPECT_EQ(probed.codec, "mp3");
  EXPECT_EQ(probed.channels, channels);
  const double seconds = static_cast<double>(pcm.size()) / (2.0 * channels * rate);
  // One frame, plus the encoder's delay and padding when no header says them.
  const double tolerance = (frames.nSamplesPerFrame + 2 * 1152.0) / frames.nSampleRate;
  EXPECT_NEAR(probed.durationSeconds, seconds, tolerance);

  const auto decoded = test::Samples16(test::FfmpegDecode(path, "s16le", rate, channels));
  EXPECT_GT(test::BestLagCorrelation(test::Samples16(pcm), decoded, 2 * 1152 * channels), 0.9);
}

struct Input {
  uint32_t rate;
  uint16_t channels;
};

class EncMP3XRates : public testing::TestWithParam<Input> {};

TEST_P(EncMP3XRates, DefaultSettingsGiveACleanMp3OfTheInput) {
  const Input in = GetParam();
  test::TempDir dir;
  const std::string out = dir.File("out.mp3");
  // Short, but enough frames at the low rates for mp3val to call it MPEG audio.
  const Bytes pcm = test::SinePcm16(in.rate, in.channels, std::max(in.rate * 6 / 10, 8000u));
  EncMP3X enc;
  ASSERT_EQ(EncodeAll(enc, out, pcm, static_cast<int32_t>(in.rate), in.channels), 0);
  ExpectSoundMp3(out, pcm, in.rate, in.channels);
}

INSTANTIATE_TEST_SUITE_P(
    MonoAndStereo, EncMP3XRates,
    testing::Values(Input{8000, 1}, Input{8000, 2}, Input{11025, 1}, Input{11025, 2},
                    Input{16000, 1}, Input{16000, 2}, Input{22050, 1}, Input{22050, 2},
                    Input{32000, 1}, Input{32000, 2}, Input{44100, 1}, Input{44100, 2},
                    Input{48000, 1}, Input{48000, 2}),
    [](const testing::TestParamInfo<Input>& info) {
      return std::to_string(info.param.rate) + (info.param.channels == 1 ? "Mono" : "Stereo");
    });

} // namespace
} // namespace trackfuse
