// `trackfuse join` end to end: sox makes the inputs, the outputs are read back
// with an independent RIFF parser and ffprobe.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/CliRun.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Runs joins of generated tones and checks what reaches the disk, the exit code and stderr. Plain
// joins and windows are compared byte for byte with the inputs' data chunks, while format
// conversions are judged by what ffprobe reports. Tests that expect nothing written check that out
// does not exist, so no join before that check may have succeeded in the same test. The constant
// turns seconds into bytes for the default tone format: 44100 frames of 4 bytes, or 176400.
constexpr size_t kBytesPerSecond44k16Stereo = 44100 * 4;

class JoinCommand : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffprobe"));
  }
  // Returns the path for use on a command line. The default rate, channels and bits have to match
  // kBytesPerSecond44k16Stereo, since the window test cuts default tones with it.
  std::string Tone(const std::string& name, double seconds, int hz, uint32_t nRate = 44100,
                   uint16_t nChannels = 2, uint16_t nBits = 16) {
    std::string sPath = dir.File(name);
    MakeTone(sPath, nRate, nChannels, nBits, seconds, hz);
    return sPath;
  }
  TempDir dir;
  // Needs dir constructed first, so the order of these two members matters.
  std::string out = dir.File("out.wav");
};

TEST_F(JoinCommand, JoinsTwoInputsBackToBackAndStaysQuietWithoutATerminal) {
  std::string a = Tone("a.wav", 1.5, 440), b = Tone("b.wav", 2, 660);
  // Run without -q, so the empty stderr is the program's own choice and not the option's doing.
  CliResult r = RunCli("join -o " + QuoteAll({out, a, b}));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "") << "no progress line when stderr is not a terminal";
  // Equality of the bytes rules out a gap, an overlap or altered samples at the seam between the
  // inputs.
  EXPECT_EQ(WavDataChunk(out), Concat({WavDataChunk(a), WavDataChunk(b)}));
  ProbedStream s = Ffprobe(out);
  EXPECT_EQ(s.codec, "pcm_s16le");
  EXPECT_EQ(s.sampleRate, 44100u);
  EXPECT_EQ(s.channels, 2);
}

TEST_F(JoinCommand, WithKeepGoingAMissingInputFailsButTheOthersAreJoined) {
  std::string a = Tone("a.wav", 1, 440), c = Tone("c.wav", 1, 880);
  CliResult r = RunCli("join -q --keep-going -o " + QuoteAll({out, a, dir.File("missing.wav"), c}));
  // The exit code still reports the missing input, although an output was written; a caller can't
  // take 1 to mean that there is no file.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.stderrText.find("trackfuse: error 1: "), std::string::npos) << r.stderrText;
  EXPECT_EQ(WavDataChunk(out), Concat({WavDataChunk(a), WavDataChunk(c)}));
}

TEST_F(JoinCommand, AJoinThatCannotStartFailsAndWritesNothing) {
  std::string a = Tone("a.wav", 1, 440);
  // The first case fails although a good input follows. The second shows that --keep-going does
  // not help when there is nothing left to join.
  const std::string cases[] = {
      "join -o " + QuoteAll({out, dir.File("missing.wav"), a}), // the first entry does not open
      "join --keep-going -o " + QuoteAll({out, dir.File("missing.wav")}), // none opens
  };
  for (const std::string& sCase : cases) {
    CliResult r = RunCli(sCase);
    EXPECT_EQ(r.exitCode, 1) << sCase;
    EXPECT_NE(r.stderrText.find("trackfuse: error 1: "), std::string::npos) << r.stderrText;
    EXPECT_FALSE(PathExists(out)) << sCase;
  }
}

TEST_F(JoinCommand, BadCommandLinesAreUsageErrorsAndWriteNothing) {
  std::string a = Tone("a.wav", 1, 440), b = Tone("b.wav", 1, 660);
  // Both inputs exist and are readable, so a case that passes them can fail only through its
  // options or its output name.
  std::string ab = QuoteAll({a, b});
  const std::string cases[] = {
      "--bogus -o " + Quote(out) + " " + ab,
      ab,                                            // no -o
      "-o " + Quote(dir.File("out.xyz")) + " " + ab, // target unknown from the name
      "--to aac -o " + Quote(out) + " " + ab,
      "-o " + Quote(out) + " " + ab + " --start 1", // nothing for --start to apply to
      "-o " + Quote(out) + " --start x " + ab,
      "-o " + Quote(out) + " --length -1 " + ab,
      "-o " + Quote(out) + " --bits 12 " + ab,
      "-o " + Quote(out) + " --rate", // missing argument
      "-o " + Quote(out) + " --quiet=yes " + ab,
      "--to acm --rate 22050 -o " + Quote(out) + " " + ab, // its format decides
      "-o " + Quote(out),                                  // no inputs
  };
  for (const std::string& sCase : cases) {
    CliResult r = RunCli("join " + sCase);
    // 2 sets a bad command line apart from a join that failed on its files, which exits with 1.
    // The hint checked next belongs to usage errors too.
    EXPECT_EQ(r.exitCode, 2) << sCase;
    EXPECT_NE(r.stderrText.find("Try 'trackfuse join --help'"), std::string::npos)
        << sCase << ": " << r.stderrText;
    EXPECT_FALSE(PathExists(out)) << sCase;
  }
}

TEST_F(JoinCommand, StartAndLengthApplyToTheNextInputOnly) {
  std::string a = Tone("a.wav", 3, 440), b = Tone("b.wav", 6, 660);
  Bytes dataA = WavDataChunk(a), dataB = WavDataChunk(b);

  // A start offset is exact: the output begins one second into a.
  ASSERT_EQ(RunCli("join -o " + Quote(out) + " --start 1 " + QuoteAll({a, b})).exitCode, 0);
  // One second is 176400 bytes, so a's 3 seconds leave 352800 bytes here; b follows whole because
  // --start is used up by a.
  Bytes expected(dataA.begin() + kBytesPerSecond44k16Stereo, dataA.end());
  EXPECT_EQ(WavDataChunk(out), Concat({expected, dataB}));

  // The same option placed after a leaves a whole and cuts b instead.
  ASSERT_EQ(RunCli("join -o " + Quote(out) + " " + Quote(a) + " --start 1 " + Quote(b)).exitCode,
            0);
  expected.assign(dataB.begin() + kBytesPerSecond44k16Stereo, dataB.end());
  EXPECT_EQ(WavDataChunk(out), Concat({dataA, expected}));

  // So is a length window.
  const size_t cbSecond = kBytesPerSecond44k16Stereo;
  // Each case pairs the arguments after -o with the exact bytes they should give. With --start 1
  // --length 1 the window is bytes 176400 to 352800 of a, the second second.
  struct Case {
    std::string sArgs;
    Bytes expected;
  } cases[] = {
      {"--length 1 " + QuoteAll({a, b}), Concat({Slice(dataA, 0, cbSecond), dataB})},
      {Quote(a) + " --length 1 " + Quote(b), Concat({dataA, Slice(dataB, 0, cbSecond)})},
      {"--start 1 --length 1 " + QuoteAll({a, b}),
       Concat({Slice(dataA, cbSecond, cbSecond), dataB})},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunCli("join -o " + Quote(out) + " " + c.sArgs).exitCode, 0) << c.sArgs;
    EXPECT_EQ(WavDataChunk(out), c.expected) << c.sArgs;
  }
}

// So it is in a block-coded input, whose blocks last far longer than a frame
// (2036 frames here): the output is ffmpeg's decoding of the whole file from
// frame 11025 on.
TEST_F(JoinCommand, AStartInACodedInputIsExactToTheFrame) {
  // SetUp doesn't ask for ffmpeg, which both encodes the input and gives the reference decoding
  // here.
  ASSERT_TRUE(HaveTool("ffmpeg"));
  const std::string tone = Tone("tone.wav", 2.03, 440, 11025, 1);
  const std::string b = Tone("b.wav", 0.5, 660, 11025, 1);
  const std::string coded = dir.File("coded.wav");
  RunOrFail("ffmpeg -v error -nostdin -i " + Quote(tone) + " -c:a adpcm_ms " + Quote(coded));
  // Frame 11025 lies inside a block: five blocks of 2036 frames end at 10180, so the first 845
  // frames of the sixth have to be dropped. A start rounded to a block would fail the comparison.
  const CliResult r = RunCli("join -o " + Quote(out) + " --start 1 " + QuoteAll({coded, b}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  // ADPCM is lossy, so the original tone can't serve as the expected audio; the decoded file has
  // to.
  const Bytes whole = FfmpegDecode(coded);
  const size_t cbSecond = 11025 * 2;
  // Without this check, a shorter decoding would make the unsigned subtraction below wrap around.
  ASSERT_GT(whole.size(), cbSecond);
  EXPECT_EQ(WavDataChunk(out),
            Concat({Slice(whole, cbSecond, whole.size() - cbSecond), WavDataChunk(b)}));
}

TEST_F(JoinCommand, WavFormatFollowsTheOptionsOrElseTheFirstInput) {
  // The first three fields describe both inputs, the last four the expected output. An option
  // overrides just its own property: --bits 8 alone keeps 44100 Hz stereo. With no options the
  // first input's format carries over, except that 24 bits become 16.
  struct Case {
    uint32_t nRate;
    uint16_t nChannels, nBits;
    std::string sOptions;
    uint32_t nRateOut;
    uint16_t nChannelsOut, nBitsOut;
    std::string sCodec;
  } cases[] = {
      {44100, 2, 16, "--rate 22050 --channels 1 --bits 8", 22050, 1, 8, "pcm_u8"},
      {44100, 2, 16, "--bits 8", 44100, 2, 8, "pcm_u8"},
      {44100, 1, 16, "--channels 2", 44100, 2, 16, "pcm_s16le"},
      {22050, 1, 16, "", 22050, 1, 16, "pcm_s16le"},
      {48000, 2, 24, "", 48000, 2, 16, "pcm_s16le"},
      {11025, 1, 8, "", 11025, 1, 8, "pcm_u8"},
  };
  for (const Case& c : cases) {
    std::string a = Tone("a.wav", 1, 440, c.nRate, c.nChannels, c.nBits);
    std::string b = Tone("b.wav", 0.5, 660, c.nRate, c.nChannels, c.nBits);
    CliResult r = RunCli("join " + c.sOptions + " -o " + QuoteAll({out, a, b}));
    ASSERT_EQ(r.exitCode, 0) << c.sOptions << ": " << r.stderrText;
    ProbedStream s = Ffprobe(out);
    SCOPED_TRACE(std::to_string(c.nRate) + "/" + std::to_string(c.nChannels) + "/" +
                 std::to_string(c.nBits) + " " + c.sOptions);
    EXPECT_EQ(s.codec, c.sCodec);
    EXPECT_EQ(s.sampleRate, c.nRateOut);
    EXPECT_EQ(s.channels, c.nChannelsOut);
    EXPECT_EQ(s.bits, c.nBitsOut);
    // One second and a half second joined; only the duration is compared, since a converted output
    // no longer holds the inputs' bytes.
    EXPECT_NEAR(s.durationSeconds, 1.5, 0.05);
  }
}

// A-law's 8 bits and ADPCM's 4 stand for 16-bit samples: the join keeps them.
TEST_F(JoinCommand, ACodedFirstInputGivesASixteenBitFile) {
  const std::string tone = Tone("tone.wav", 0.5, 440, 8000, 1, 16);
  for (const char* szEncoding : {"a-law", "ima-adpcm"}) {
    const std::string coded = dir.File(std::string(szEncoding) + ".wav");
    // sox applies -e to the file named after it, so the encoding has to stand between tone and
    // coded.
    RunOrFail("sox " + QuoteAll({tone, "-e", szEncoding, coded}));
    // The coded file goes first because the first input sets the output's format; with tone in
    // front, 16 bits would prove nothing.
    CliResult r = RunCli("join -o " + QuoteAll({out, coded, tone}));
    ASSERT_EQ(r.exitCode, 0) << szEncoding << ": " << r.stderrText;
    const ProbedStream s = Ffprobe(out);
    EXPECT_EQ(s.codec, "pcm_s16le") << szEncoding;
    EXPECT_EQ(s.sampleRate, 8000u) << szEncoding;
  }
}

TEST_F(JoinCommand, NoHeaderWritesTheSamplesOnly) {
  std::string a = Tone("a.wav", 1, 440), b = Tone("b.wav", 1, 660);
  ASSERT_EQ(RunCli("join --no-header -o " + QuoteAll({out, a, b})).exitCode, 0);
  // The whole file is compared, not its data chunk, so a single header byte before or after the
  // samples would fail.
  EXPECT_EQ(ReadFileBytes(out), Concat({WavDataChunk(a), WavDataChunk(b)}));
}

TEST_F(JoinCommand, TagOptionsForAWavTargetAreIgnoredWithAWarning) {
  std::string a = Tone("a.wav", 0.5, 440), b = Tone("b.wav", 0.5, 660);
  // The same text goes to --year and --track as well, so a value that is not a number must not
  // turn the warning into an error.
  const std::string sTag = "Tagged-7Q";
  for (const char* szOption :
       {"--title", "--artist", "--album", "--year", "--genre", "--comment", "--track"}) {
    SCOPED_TRACE(szOption);
    // -q does not silence the warning, as the exact stderr text below requires.
    CliResult r =
        RunCli("join -q " + std::string(szOption) + " " + sTag + " -o " + QuoteAll({out, a, b}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText,
              "trackfuse: warning: a WAV file carries no tags; the tag options are ignored\n");
    EXPECT_EQ(WavDataChunk(out), Concat({WavDataChunk(a), WavDataChunk(b)}));
    const Bytes file = ReadFileBytes(out);
    // Searches the file from its first byte to its last, so a tag in a chunk outside the audio
    // would be found too; end() means no match.
    EXPECT_EQ(std::search(file.begin(), file.end(), sTag.begin(), sTag.end()), file.end());
  }
}

} // namespace
} // namespace trackfuse::test
