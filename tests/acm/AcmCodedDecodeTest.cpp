// Coded WAVs written by sox and ffmpeg decode through the stream API, the
// way the component's reader drives it, to the samples ffmpeg decodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/acm/mmreg.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// The reader's step: half a second of 16-bit output, whole frames.
uint32_t HalfSecondOf16Bit(const WAVEFORMATEX& coded) {
  // Dividing by the frame size and multiplying back drops a partial frame: 11025 Hz stereo gives
  // 44100 / 2 = 22050 bytes, cut to 5512 frames of 4 bytes, 22048.
  const uint32_t cbFrame = 2u * coded.nChannels;
  return coded.nSamplesPerSec * cbFrame / 2 / cbFrame * cbFrame;
}

// Keeps the coded rate and channel count, so neither resampling nor mixing can blur the comparison
// with ffmpeg.
FormatRecord Pcm16For(const WAVEFORMATEX& coded) {
  return MakeFormat(WAVE_FORMAT_PCM, coded.nChannels, coded.nSamplesPerSec, 16);
}

// A failed conversion is recorded without stopping the test, since a fatal assertion cannot be
// used in a function that returns a value. The caller then compares whatever output there is.
Bytes DecodeLikeReader(const FormatRecord& coded, const Bytes& data) {
  const ConvertRun run =
      ConvertLikeReader(coded, Pcm16For(*coded.Wfx()), data, HalfSecondOf16Bit(*coded.Wfx()));
  EXPECT_EQ(run.result, MMSYSERR_NOERROR);
  return run.output;
}

struct ToolFile {
  const char* sName;
  uint16_t wFormatTag;
  // Makes the file from the tone at $in: a shell command writing $out.
  const char* sCommand;
  uint32_t nToneRate;
  uint16_t nToneChannels;
  // Largest sample difference from ffmpeg's decode allowed (0: exact).
  int nMaxDifference;
};

class CodedToolFile : public ::testing::TestWithParam<ToolFile> {};

TEST_P(CodedToolFile, DecodesToTheSamplesFfmpegDecodes) {
  const ToolFile& t = GetParam();
  ASSERT_TRUE(HaveTool("sox") && HaveTool("ffmpeg"));
  TempDir dir;
  const std::string in = dir.File("in.wav"), out = dir.File("out.wav");
  SoxTone(in, t.nToneRate, t.nToneChannels, 16, 1.3);
  // The placeholders are filled in here and not by the shell. A row must contain both: for a
  // missing one, find returns npos and replace throws. Only the first occurrence of each is
  // replaced.
  std::string command = t.sCommand;
  command.replace(command.find("$in"), 3, Quote(in));
  command.replace(command.find("$out"), 4, Quote(out));
  RunOrFail(command);

  const FormatRecord coded = WavFormat(out);
  // Without this check, a tool that chose another format could pass without the intended decoder
  // being tried.
  ASSERT_EQ(coded.Wfx()->wFormatTag, t.wFormatTag);
  const Bytes oracle = FfmpegDecode(out);
  // An empty reference would match an empty result and let the test pass on nothing.
  ASSERT_FALSE(oracle.empty());
  const Bytes ours = DecodeLikeReader(coded, WavDataChunk(out));
  // The length is checked apart from the samples, so output lost or added at the end shows up as
  // its own failure.
  EXPECT_EQ(ours.size(), oracle.size());
  EXPECT_LE(MaxDifference16(ours, oracle), t.nMaxDifference);
}

// The same tag appears with both tools where each can write it, because their encoders may choose
// different block sizes. Each row sets the allowed difference to 0, so the decode must be exact.
const ToolFile kToolFiles[] = {
    {"sox_ima_22k_stereo", WAVE_FORMAT_IMA_ADPCM, "sox $in -e ima-adpcm $out", 22050, 2, 0},
    {"sox_ima_8k_mono", WAVE_FORMAT_IMA_ADPCM, "sox $in -e ima-adpcm $out", 8000, 1, 0},
    {"sox_msadpcm_44k_stereo", WAVE_FORMAT_ADPCM, "sox $in -e ms-adpcm $out", 44100, 2, 0},
    {"sox_msadpcm_11k_mono", WAVE_FORMAT_ADPCM, "sox $in -e ms-adpcm $out", 11025, 1, 0},
    {"sox_alaw_22k_stereo", WAVE_FORMAT_ALAW, "sox $in -e a-law $out", 22050, 2, 0},
    {"sox_ulaw_8k_mono", WAVE_FORMAT_MULAW, "sox $in -e u-law $out", 8000, 1, 0},
    {"sox_gsm_8k_mono", WAVE_FORMAT_GSM610, "sox $in -e gsm-full-rate $out", 8000, 1, 0},
    {"ffmpeg_ima_44k_stereo", WAVE_FORMAT_IMA_ADPCM,
     "ffmpeg -v error -i $in -c:a adpcm_ima_wav $out", 44100, 2, 0},
    {"ffmpeg_msadpcm_16k_mono", WAVE_FORMAT_ADPCM, "ffmpeg -v error -i $in -c:a adpcm_ms $out",
     16000, 1, 0},
    {"ffmpeg_alaw_48k_stereo", WAVE_FORMAT_ALAW, "ffmpeg -v error -i $in -c:a pcm_alaw $out", 48000,
     2, 0},
    {"ffmpeg_ulaw_11k_stereo", WAVE_FORMAT_MULAW, "ffmpeg -v error -i $in -c:a pcm_mulaw $out",
     11025, 2, 0},
    {"ffmpeg_gsm_8k_mono", WAVE_FORMAT_GSM610,
     "ffmpeg -v error -i $in -c:a libgsm_ms -ar 8000 -ac 1 $out", 8000, 1, 0},
    {"ffmpeg_mp3_44k_stereo_128k", WAVE_FORMAT_MPEGLAYER3,
     "ffmpeg -v error -i $in -c:a libmp3lame -b:a 128k $out", 44100, 2, 0},
    {"ffmpeg_mp3_22k_mono_32k", WAVE_FORMAT_MPEGLAYER3,
     "ffmpeg -v error -i $in -c:a libmp3lame -b:a 32k $out", 22050, 1, 0},
    {"ffmpeg_mp3_8k_mono_16k", WAVE_FORMAT_MPEGLAYER3,
     "ffmpeg -v error -i $in -c:a libmp3lame -b:a 16k $out", 8000, 1, 0},
};

// The row's name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, CodedToolFile, ::testing::ValuesIn(kToolFiles),
                         [](const auto& info) { return std::string(info.param.sName); });

} // namespace
} // namespace trackfuse::test
