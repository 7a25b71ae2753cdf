// `trackfuse codecs acm` and `trackfuse join --to acm` end to end: sox makes
// the inputs, ffprobe and ffmpeg read the outputs back.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/cli/CliRun.h"
#include "tests/cli/TwoTones.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// The formats listed under the tag line sTag.
std::vector<std::string> FormatsUnder(const std::vector<std::string>& lines,
                                      const std::string& sTag) {
  std::vector<std::string> formats;
  auto it = std::find(lines.begin(), lines.end(), sTag);
  // A tag that is not listed gives an empty list, which the callers' size check then reports.
  if (it == lines.end()) return formats;
  // Formats are indented by two blanks, so the first line without them, such as another tag, ends
  // the list.
  for (++it; it != lines.end() && it->starts_with("  "); ++it)
    formats.push_back(it->substr(2));
  return formats;
}

// The 36 formats fit nine rates with four formats each. Entry 17 = 4 * 4 + 1 is then the second
// format of the fifth rate, 22.050 kHz in 8-bit stereo.
TEST(CodecsCommand, ListsThePcmTagWithItsFormatsIndented) {
  // All three command lines must give the same list. Neither the filter nor the input format takes
  // anything away from what the PCM tag offers.
  for (const char* szArgs : {"codecs acm", "codecs acm --filter all",
                             "codecs acm --rate 22050 --channels 1 --bits 8 --filter convert"}) {
    CliResult r = RunCli(szArgs);
    ASSERT_EQ(r.exitCode, 0) << szArgs << ": " << r.stderrText;
    EXPECT_EQ(r.stderrText, "") << szArgs;
    const std::vector<std::string> lines = Lines(r.stdoutText);
    ASSERT_FALSE(lines.empty()) << szArgs;
    EXPECT_EQ(lines.front(), "PCM") << szArgs;
    // The tag must head one group only, not be repeated for each format.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "PCM"), 1) << szArgs;
    const std::vector<std::string> formats = FormatsUnder(lines, "PCM");
    ASSERT_EQ(formats.size(), 36u) << szArgs;
    EXPECT_EQ(formats.front(), "8.000 kHz, 8 Bit, Mono");
    EXPECT_EQ(formats[17], "22.050 kHz, 8 Bit, Stereo");
    EXPECT_EQ(formats.back(), "48.000 kHz, 16 Bit, Stereo");
  }
}

TEST(CodecsCommand, InfoPrintsTheDriversDescription) {
  CliResult r = RunCli("codecs acm --info PCM");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const std::vector<std::string> lines = Lines(r.stdoutText);
  ASSERT_EQ(lines.size(), 4u) << r.stdoutText;
  EXPECT_EQ(lines[0], "Microsoft PCM Converter");
  EXPECT_NE(lines[2].find("Copyright"), std::string::npos);
  // The description must be printed with plain newlines, without carriage returns.
  EXPECT_EQ(r.stdoutText.find('\r'), std::string::npos);

  // The single quotes are for the shell, so the blanks stay within one argument.
  r = RunCli("codecs acm --info 'No Such Tag'");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.stdoutText, "");
  EXPECT_NE(r.stderrText.find("no ACM tag begins with 'No Such Tag'; tags: PCM"), std::string::npos)
      << r.stderrText;
}

// Each bad line must end with code 2, name what is wrong and point to the command's own help.
TEST(CodecsCommand, BadCommandLinesAreUsageErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"codecs", "missing list kind (acm|wma)"},
      {"codecs flac", "unknown list 'flac' (acm|wma)"},
      {"codecs acm acm", "unexpected argument 'acm'"},
      {"codecs acm --filter some", "unknown filter 'some' (convert|all)"},
      {"codecs acm --bits 12", "--bits must be 8, 16, 24 or 32"},
      {"codecs acm --rate 0", "--rate"},
      {"codecs acm --info", "requires an argument"},
  };
  // The text is looked for anywhere in the error output, so an entry such as "--rate" asks only
  // that the message names the option.
  for (const auto& [args, shown] : cases) {
    CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_NE(r.stderrText.find(shown), std::string::npos) << args << ": " << r.stderrText;
    EXPECT_NE(r.stderrText.find("Try 'trackfuse codecs --help'"), std::string::npos) << args;
  }
  CliResult help = RunCli("codecs --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.stdoutText.find("--filter convert|all"), std::string::npos) << help.stdoutText;
  EXPECT_NE(RunCli("--help").stdoutText.find("codecs"), std::string::npos);
}

class AcmJoin : public TwoTones {
protected:
  // Two 44.1 kHz stereo tones of 0.8 and 0.5 seconds, so a join of both lasts the 1.3 seconds
  // checked below.
  void SetUp() override { MakeTones(44100, 2, 0.8, 0.5); }
};

TEST_F(AcmJoin, WritesTheFormatTheNamesPick) {
  CliResult r = RunCli("join --to acm --acm-tag PCM --acm-format '22.050 kHz, 8 Bit, Mono' -o " +
                       QuoteAll({out, a, b}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");
  const ProbedStream s = Ffprobe(out);
  EXPECT_EQ(s.codec, "pcm_u8");
  EXPECT_EQ(s.sampleRate, 22050u);
  EXPECT_EQ(s.channels, 1);
  EXPECT_NEAR(s.durationSeconds, 1.3, 0.01);
  // The reference is each input converted by ffmpeg to the output's rate and channel count, then
  // put end to end.
  const Bytes expected =
      Concat({FfmpegDecode(a, "s16le", 22050, 1), FfmpegDecode(b, "s16le", 22050, 1)});
  // Two resamplers never agree to the byte, and the output has only 8 bits, so the waveforms are
  // compared by correlation and not for equality.
  EXPECT_GT(Correlation(Samples16(FfmpegDecode(out, "s16le")), Samples16(expected)), 0.98);

  // Either option alone asks for the ACM target; the other name keeps its default.
  r = RunCli("join --acm-tag PCM -o " + QuoteAll({out, a, b}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Ffprobe(out).codec, "pcm_s16le");
  // With the default format nothing is converted: the data chunk is the bytes of both inputs, one
  // after the other.
  EXPECT_EQ(WavDataChunk(out), Concat({WavDataChunk(a), WavDataChunk(b)}));
}

// The name given is also found inside a longer one: "8.000 kHz, 16 Bit, Mono" is the tail of
// "48.000 kHz, 16 Bit, Mono". Of the two the last listed wins, so the output is at 48000 Hz and
// the warning says so.
TEST_F(AcmJoin, APairThatMatchesSeveralFormatsNamesTheOneWritten) {
  CliResult r = RunCli("join --acm-format '8.000 kHz, 16 Bit, Mono' -o " + QuoteAll({out, a, b}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_NE(r.stderrText.find("trackfuse: warning: tag 'PCM' and format '8.000 kHz, 16 Bit, Mono' "
                              "match 2 formats; the last one listed is written: PCM: 48.000 kHz, "
                              "16 Bit, Mono"),
            std::string::npos)
      << r.stderrText;
  EXPECT_EQ(Ffprobe(out).sampleRate, 48000u);
}

// The refusal describes the first input and lists the tags there are. It comes before any output
// file exists.
TEST_F(AcmJoin, APairThatMatchesNothingIsRefusedWithTheTags) {
  CliResult r =
      RunCli("join --to acm --acm-tag PCM --acm-format '96.000 kHz' -o " + QuoteAll({out, a, b}));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.stderrText.find("trackfuse join: no ACM format matches tag 'PCM' and format "
                              "'96.000 kHz' for the first input (44100 Hz, 2 channels, 16 bits); "
                              "tags: PCM"),
            std::string::npos)
      << r.stderrText;
  EXPECT_FALSE(PathExists(out));
}

// The last case has no --to: --acm-tag alone selects the acm target, and --no-header then clashes
// with it. The second shows that an explicit --to mp3 wins over an ACM option given before it.
TEST_F(AcmJoin, OptionsOfOtherTargetsAreUsageErrors) {
  const std::pair<std::string, const char*> cases[] = {
      {"--to wav --acm-tag PCM", "--acm-tag applies to the acm target only"},
      {"--acm-format Mono --to mp3", "--acm-format applies to the acm target only"},
      {"--to acm --rate 8000", "--rate does not apply to the acm target"},
      {"--acm-tag PCM --no-header", "--no-header applies to the wav target only"},
  };
  for (const auto& [options, shown] : cases) {
    CliResult r = RunCli("join " + options + " -o " + QuoteAll({out, a, b}));
    EXPECT_EQ(r.exitCode, 2) << options;
    EXPECT_NE(r.stderrText.find(shown), std::string::npos) << options << ": " << r.stderrText;
    EXPECT_FALSE(PathExists(out)) << options;
  }
}

// The coded drivers are loaded when a coded format is first met, so a join
// of PCM files starts without libavcodec and what it pulls in.
TEST(CodecLibrary, IsLoadedForCodedFilesOnly) {
  ASSERT_TRUE(HaveTool("sox"));
  TempDir dir;
  const std::string pcm = dir.File("pcm.wav"), ima = dir.File("ima.wav");
  // Both inputs hold the same tone. Only the coding differs, so a library loaded for one and not
  // the other is due to the format.
  MakeTone(pcm, 8000, 1, 16, 0.2, 440);
  RunOrFail("sox " + QuoteAll({pcm, "-e", "ima-adpcm", ima}));
  // LD_DEBUG=files makes the dynamic loader report each library it opens on stderr, where the
  // library's name is then searched for. The second input is PCM in both runs, so only the first
  // one decides. A lambda that returns a value cannot use ASSERT, hence EXPECT.
  auto loads = [&](const std::string& first) {
    CliResult r =
        RunCli("join -o " + QuoteAll({dir.File("out.wav"), first, pcm}), "LD_DEBUG=files");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r.stderrText.find("libtrackfuse-acmcodecs.so") != std::string::npos;
  };
  EXPECT_FALSE(loads(pcm));
  EXPECT_TRUE(loads(ima));
}

} // namespace
} // namespace trackfuse::test
