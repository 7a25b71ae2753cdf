// Width and encoding conversions, checked bit-exactly against FFmpeg's own
// conversion of files made by sox.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/acm/mmreg.h"
#include "platform/wave/PcmFormat.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// One row describes both the file sox makes and the conversion under test. ffmpegFormat must name
// the same sample width as nDstBits, or the byte counts cannot match.
struct WidthCase {
  const char* name;
  uint16_t nSrcBits;
  const char* soxEncoding; // sox -e
  uint16_t nChannels;
  uint16_t nDstBits;
  const char* ffmpegFormat; // raw format FFmpeg decodes the file to
};

class AcmWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(AcmWidthTest, MatchesFfmpegBitExactly) {
  const WidthCase& c = GetParam();
  // A missing tool fails the test instead of skipping it.
  ASSERT_TRUE(HaveTool("sox") && HaveTool("ffmpeg"));
  TempDir dir;
  const std::string path = dir.File("in.wav");
  SoxTone(path, 44100, c.nChannels, c.nSrcBits, 0.5, std::string("-e ") + c.soxEncoding);
  // The source format is read back from the file, so the converter gets the record sox really
  // wrote, plain or extensible.
  const FormatRecord src = WavFormat(path);
  const Bytes data = WavDataChunk(path);
  ASSERT_FALSE(data.empty());

  const FormatRecord dst = MakeFormat(WAVE_FORMAT_PCM, c.nChannels, 44100, c.nDstBits);
  // An odd output block, so block boundaries fall mid-second.
  const ConvertRun run = ConvertLikeReader(src, dst, data, 4801 * dst.Wfx()->nBlockAlign);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);
  const Bytes expected = FfmpegDecode(path, c.ffmpegFormat);
  // The length is checked first and ends the test, so a lost or extra block shows up as a size
  // difference and not as a mere mismatch.
  ASSERT_EQ(run.output.size(), expected.size());
  // Comparing inside EXPECT_TRUE keeps gtest from printing both byte buffers on failure.
  EXPECT_TRUE(run.output == expected) << c.name;
}

// sox writes 24- and 32-bit and float files, and more than two channels, as
// extensible records; the others as plain ones.
INSTANTIATE_TEST_SUITE_P(
    Widths, AcmWidthTest,
    ::testing::Values(WidthCase{"s24_to_s16", 24, "signed-integer", 2, 16, "s16le"},
                      WidthCase{"s32_to_s16", 32, "signed-integer", 2, 16, "s16le"},
                      WidthCase{"u8_to_s16", 8, "unsigned-integer", 2, 16, "s16le"},
                      WidthCase{"s16_to_u8", 16, "signed-integer", 2, 8, "u8"},
                      WidthCase{"s24_to_u8", 24, "signed-integer", 1, 8, "u8"},
                      WidthCase{"f32_to_s16", 32, "floating-point", 2, 16, "s16le"},
                      WidthCase{"f64_to_s16", 64, "floating-point", 1, 16, "s16le"},
                      WidthCase{"s16_to_s24", 16, "signed-integer", 2, 24, "s24le"},
                      WidthCase{"s24_to_s32", 24, "signed-integer", 2, 32, "s32le"},
                      WidthCase{"s24_6ch_to_s16", 24, "signed-integer", 6, 16, "s16le"}),
    [](const auto& info) { return std::string(info.param.name); });

// With the same format on both sides, every byte must come back unchanged. The 10000 frames are
// 40000 bytes, less than one output block.
TEST(AcmWidth, IdenticalFormatsAreCopied) {
  const FormatRecord pcm = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  const Bytes data = SinePcm16(44100, 2, 10000);
  const ConvertRun run = ConvertLikeReader(pcm, pcm, data, 88200);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);
  EXPECT_TRUE(run.output == data);
}

// The first half asks ConvertsAsCopy which formats share the layout of 16-bit stereo at 44.1 kHz.
// The second half shows what a copy allows: source and destination may be the same memory.
TEST(AcmWidth, OnlyOneLayoutConvertsAsACopyAndACopyRunsInPlace) {
  const FormatRecord pcm = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  // Each record is compared with pcm. The layout is what counts, not the tag: the extensible
  // record passes, while a change of rate, channels, sample width or encoding does not.
  struct Case {
    const char* what;
    FormatRecord other;
    bool bCopy;
  } cases[] = {
      {"the same record", pcm, true},
      {"an extensible record of the layout", MakeExtensible(WAVE_FORMAT_PCM, 2, 44100, 16, 16),
       true},
      {"another rate", MakeFormat(WAVE_FORMAT_PCM, 2, 48000, 16), false},
      {"one channel", MakeFormat(WAVE_FORMAT_PCM, 1, 44100, 16), false},
      {"24 valid bits in 32", MakeExtensible(WAVE_FORMAT_PCM, 2, 44100, 32, 24), false},
      {"float", MakeFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32), false},
      {"a coded format", MakeFormat(WAVE_FORMAT_IMA_ADPCM, 2, 44100, 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConvertsAsCopy(*pcm.Wfx(), *c.other.Wfx()), c.bCopy);
    // The answer must not depend on which format is the source.
    EXPECT_EQ(ConvertsAsCopy(*c.other.Wfx(), *pcm.Wfx()), c.bCopy);
  }

  HACMSTREAM has = nullptr;
  ASSERT_EQ(acmStreamOpen(&has, pcm.Wfx(), pcm.Wfx()), MMSYSERR_NOERROR);
  const AcmStreamPtr stream(has);
  // 1000 frames are 4000 bytes; the 3 bytes after them do not fill a frame.
  const Bytes data = Concat({SinePcm16(44100, 2, 1000), Bytes{1, 2, 3}});
  Bytes buffer = data;
  ACMSTREAMHEADER header;
  // Both pointers and both lengths describe the one buffer, so the stream must accept a complete
  // overlap.
  header.pbSrc = header.pbDst = buffer.data();
  header.cbSrcLength = header.cbDstLength = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(acmStreamPrepareHeader(has, &header), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamConvert(has, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbSrcLengthUsed, 4000u); // whole frames, as from any buffer
  EXPECT_EQ(header.cbDstLengthUsed, 4000u);
  // The whole buffer is compared, so the 3 untaken bytes must be untouched as well.
  EXPECT_TRUE(buffer == data);
  EXPECT_EQ(acmStreamUnprepareHeader(has, &header), MMSYSERR_NOERROR);
}

// Covers values beyond full scale, both ends of the range, and a value that is not a number.
TEST(AcmWidth, FloatOutOfRangeIsClipped) {
  const float values[] = {1.5f, -2.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.99999f, NAN};
  // Full scale is 32768, so 0.5 gives 16384 and -1.0 fits exactly as -32768. 1.0 would give 32768,
  // one more than 16 bits can hold, and is clipped to 32767. NAN has no place in the range and
  // must come out as silence.
  const int16_t expected[] = {32767, -32768, 16384, -16384, 32767, -32768, 32767, 0};
  Bytes data(sizeof values);
  std::memcpy(data.data(), values, sizeof values);
  const ConvertRun run = ConvertLikeReader(MakeFormat(WAVE_FORMAT_IEEE_FLOAT, 1, 8000, 32),
                                           MakeFormat(WAVE_FORMAT_PCM, 1, 8000, 16), data, 800);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);
  EXPECT_EQ(Samples16(run.output), std::vector<int16_t>(std::begin(expected), std::end(expected)));
}

TEST(AcmWidth, ValidBitsBelowTheContainerDropThePadding) {
  // 20 valid bits in 24: the low nibble is padding and must not leak into a
  // 24-bit output.
  const uint8_t frame[] = {0x0F, 0x34, 0x12, 0xFF, 0xFF, 0xFF};
  const Bytes data(std::begin(frame), std::end(frame));
  // Both sides have 24-bit containers at the same rate and channel count, so only the valid bits
  // tell them apart. Treating this pair as a copy would let the padding through.
  const ConvertRun run = ConvertLikeReader(MakeExtensible(WAVE_FORMAT_PCM, 2, 8000, 24, 20),
                                           MakeFormat(WAVE_FORMAT_PCM, 2, 8000, 24), data, 600);
  ASSERT_EQ(run.result, MMSYSERR_NOERROR);
  // Samples are stored low byte first: 0x12340F becomes 0x123400, and 0xFFFFFF becomes 0xFFFFF0.
  // The nibble is cleared and not rounded, since rounding would turn the first sample into
  // 0x123410.
  EXPECT_EQ(run.output, (Bytes{0x00, 0x34, 0x12, 0xF0, 0xFF, 0xFF}));
}

} // namespace
} // namespace trackfuse::test
