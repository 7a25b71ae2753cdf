// DecWAV over WAVs made by sox and ffmpeg: what it delivers is checked against
// an independent RIFF parser and against ffmpeg's own decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Control/decoders/DecWAV.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;

// One generated file and what is expected of it. The two format codes differ only for extensible
// files, and a null sFfmpegPcm also switches off the checks that hold for uncompressed samples
// alone.
struct ToolFile {
  const char* sName;
  // Shell command with %s for the output path.
  std::string sCommand;
  uint16_t wFormatTag;    // as stored; extensible files name the plain code in SubFormat
  uint16_t wPlainTag;     // the code of the samples themselves
  const char* sFfmpegPcm; // ffmpeg's raw format of the same samples; nullptr for coded data
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ToolFile; failures then show the name instead of raw bytes.
void PrintTo(const ToolFile& t, std::ostream* os) { *os << t.sName; }

// Composes a command that synthesizes a 0.7 s tone. With bPipe the output runs through cat, so sox
// cannot seek back to fill in the header's sizes. The %s is plain text here and stays in the
// command until WithPath replaces it.
std::string Sox(uint32_t nRate, uint16_t nChannels, uint16_t nBits, const std::string& sExtra = "",
                bool bPipe = false) {
  std::ostringstream cmd;
  cmd << "sox -q -n -r " << nRate << " -c " << nChannels << " -b " << nBits << " " << sExtra
      << (bPipe ? " -t wav - synth 0.7 sine 440 gain -3 | cat > %s"
                : " %s synth 0.7 sine 440 gain -3");
  return cmd.str();
}

std::string Ffmpeg(uint32_t nRate, uint16_t nChannels, const std::string& sCodec,
                   const std::string& sExtra = "", bool bPipe = false) {
  std::ostringstream cmd;
  cmd << "ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=" << nRate
      << ":duration=0.7 -ac " << nChannels << " -c:a " << sCodec << " " << sExtra
      << (bPipe ? " -f wav - | cat > %s" : " %s");
  return cmd.str();
}

std::string WithPath(const std::string& sCommand, const std::string& sPath) {
  std::string s = sCommand;
  // Only the first %s is replaced. A command without one makes replace throw std::out_of_range, so
  // each command needs the placeholder.
  s.replace(s.find("%s"), 2, test::Quote(sPath));
  return s;
}

class DecWAVToolFile : public ::testing::TestWithParam<ToolFile> {
protected:
  test::TempDir dir_;
  DecWAV dec_;
};

Bytes ReadAll(DecWAV& dec, int32_t cbPiece) {
  Bytes all, buf(static_cast<size_t>(cbPiece));
  for (;;) {
    int32_t cbRead = -1;
    int32_t result = dec.Read(buf.data(), cbPiece, cbRead);
    // The count is used before the result, because the final bytes come along with STRM_END.
    all.insert(all.end(), buf.begin(), buf.begin() + cbRead);
    if (result != STRM_OK) {
      EXPECT_EQ(result, STRM_END);
      return all;
    }
  }
}

TEST_P(DecWAVToolFile, DeliversTheDataChunkAsStored) {
  const ToolFile& t = GetParam();
  const std::string sPath = dir_.File("tool.wav");
  test::RunOrFail(WithPath(t.sCommand, sPath));
  const Bytes oracle = test::WavDataChunk(sPath);
  ASSERT_FALSE(oracle.empty());
  const test::ProbedStream probe = test::Ffprobe(sPath);

  ASSERT_EQ(dec_.OpenSource(sPath), STRM_OK);
  const WAVEFORMATEX* wfx = dec_.WFXPointer();
  EXPECT_EQ(wfx->wFormatTag, t.wFormatTag);
  if (t.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    ASSERT_GE(wfx->cbSize, 22);
    const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wfx);
    EXPECT_EQ(ext->SubFormat[0] | (ext->SubFormat[1] << 8), t.wPlainTag);
    EXPECT_EQ(ext->wValidBitsPerSample, wfx->wBitsPerSample);
  }
  EXPECT_EQ(static_cast<uint32_t>(dec_.Samplerate()), probe.sampleRate);
  EXPECT_EQ(static_cast<uint16_t>(dec_.Channels()), probe.channels);
  EXPECT_EQ(static_cast<uint16_t>(dec_.BitsPerSample()), probe.bits ? probe.bits : 16);
  if (t.sFfmpegPcm) {
    EXPECT_EQ(dec_.Bitrate(), dec_.Samplerate() * dec_.Channels() * dec_.BitsPerSample());
  }
  EXPECT_NEAR(dec_.Duration(), probe.durationSeconds * 1000, 1.0);

  // Odd piece sizes: reads need not keep to frames.
  EXPECT_EQ(ReadAll(dec_, 4099), oracle);
  EXPECT_TRUE(dec_.EndOfStream());
  EXPECT_EQ(dec_.Position(), dec_.Duration());
  if (t.sFfmpegPcm) {
    EXPECT_EQ(oracle, test::FfmpegDecode(sPath, t.sFfmpegPcm));
  }

  // From the middle: a frame boundary near half of the data, then the rest.
  ASSERT_EQ(dec_.SeekTo(50, SEEK_PERCENT), STRM_OK);
  const Bytes rest = ReadAll(dec_, 1000);
  const size_t cbSkipped = oracle.size() - rest.size();
  EXPECT_EQ(cbSkipped % wfx->nBlockAlign, 0u);
  EXPECT_LE(std::abs(static_cast<double>(cbSkipped) - oracle.size() / 2.0), wfx->nBlockAlign);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), oracle.begin() + cbSkipped));
  ASSERT_EQ(dec_.SeekTo(0, SEEK_SECONDS), STRM_OK);
  EXPECT_EQ(ReadAll(dec_, 65536), oracle);
}

const ToolFile kToolFiles[] = {
    {"sox_8k_mono_u8", Sox(8000, 1, 8), 1, 1, "u8"},
    {"sox_11k_stereo_s16", Sox(11025, 2, 16), 1, 1, "s16le"},
    {"sox_22k_mono_s24", Sox(22050, 1, 24), WAVE_FORMAT_EXTENSIBLE, 1, "s24le"},
    {"sox_44k_stereo_s32", Sox(44100, 2, 32), WAVE_FORMAT_EXTENSIBLE, 1, "s32le"},
    {"sox_48k_stereo_s16", Sox(48000, 2, 16), 1, 1, "s16le"},
    {"sox_16k_mono_float", Sox(16000, 1, 32, "-e floating-point"), 3, 3, "f32le"},
    {"sox_pipe_44k_stereo_s16", Sox(44100, 2, 16, "", true), 1, 1, "s16le"},
    {"ffmpeg_8k_mono_u8", Ffmpeg(8000, 1, "pcm_u8"), 1, 1, "u8"},
    {"ffmpeg_44k_stereo_s16", Ffmpeg(44100, 2, "pcm_s16le"), 1, 1, "s16le"},
    {"ffmpeg_48k_stereo_s24", Ffmpeg(48000, 2, "pcm_s24le"), WAVE_FORMAT_EXTENSIBLE, 1, "s24le"},
    {"ffmpeg_32k_mono_s32", Ffmpeg(32000, 1, "pcm_s32le"), WAVE_FORMAT_EXTENSIBLE, 1, "s32le"},
    {"ffmpeg_22k_stereo_float", Ffmpeg(22050, 2, "pcm_f32le"), WAVE_FORMAT_EXTENSIBLE, 3, "f32le"},
    {"ffmpeg_pipe_44k_mono_s16", Ffmpeg(44100, 1, "pcm_s16le", "", true), 1, 1, "s16le"},
    {"ffmpeg_8k_mono_mulaw", Ffmpeg(8000, 1, "pcm_mulaw"), WAVE_FORMAT_MULAW, 7, nullptr},
    {"ffmpeg_44k_stereo_ima_adpcm", Ffmpeg(44100, 2, "adpcm_ima_wav"), WAVE_FORMAT_IMA_ADPCM, 0x11,
     nullptr},
    // RF64 (EBU Tech 3306): the sizes are in the ds64 chunk.
    {"ffmpeg_rf64_44k_stereo_s16", Ffmpeg(44100, 2, "pcm_s16le", "-rf64 always"), 1, 1, "s16le"},
    {"ffmpeg_rf64_8k_mono_u8", Ffmpeg(8000, 1, "pcm_u8", "-rf64 always"), 1, 1, "u8"},
    {"ffmpeg_rf64_48k_stereo_s24", Ffmpeg(48000, 2, "pcm_s24le", "-rf64 always"),
     WAVE_FORMAT_EXTENSIBLE, 1, "s24le"},
};

// GoogleTest builds the test names from sName, so the names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, DecWAVToolFile, ::testing::ValuesIn(kToolFiles),
                         [](const auto& info) { return std::string(info.param.sName); });

} // namespace
} // namespace trackfuse
