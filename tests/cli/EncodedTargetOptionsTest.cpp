// The mp3, ogg, ape, opus and flac options of `trackfuse join`, seen in the files they make.

#include <gtest/gtest.h>

#include "tests/cli/CliRun.h"
#include "tests/support/FlacFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/OggFiles.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// Each option set encodes the same tone twice in a row into one file, which is then checked for
// its header frame, rate and channels.
TEST(EncodedTargetOptions, Mp3OptionsReadAsLameReadsThem) {
  if (!HaveTool("sox") || !HaveTool("ffprobe")) GTEST_SKIP() << "needs sox and ffprobe";
  TempDir dir;
  const std::string a = dir.File("a.wav");
  MakeTone(a, 44100, 2, 16, 0.5, 440);
  const std::string out = dir.File("out.mp3");
  struct Case {
    const char* szOptions;
    // The tag expected in the header frame: "Info" for a constant bit rate, "Xing" for a variable
    // or average one, and empty when no such frame is to be written.
    const char* szHeader;
    long lBitRate; // 0: not checked
    uint32_t nRate;
    uint16_t nChannels;
  };
  const Case cases[] = {
      // As lame without options: 128 kbit/s CBR with an Info frame.
      {"", "Info", 128000, 44100, 2},
      {"--bitrate 128", "Info", 128000, 44100, 2},
      {"--bitrate 160 --no-vbr-tag", "", 160000, 44100, 2},
      // LAME lowers the rate for low bit rates by itself.
      {"--bitrate 64", "Info", 64000, 24000, 2},
      {"--vbr-quality 0", "Xing", 0, 44100, 2},
      {"--abr-bitrate 160", "Xing", 0, 44100, 2},
      {"--vbr off --bitrate 192 --quality 2 --mode joint", "Info", 192000, 44100, 2},
      {"--out-rate 22050 --mode mono", "Info", 0, 22050, 1},
      {"--copyright --original --error-protection --strict-iso", "Info", 0, 44100, 2},
      {"--vbr-quality 2", "Xing", 0, 44100, 2},
      {"--vbr-min 96", "Xing", 0, 44100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szOptions);
    CliResult r = RunCli(std::string("join -q ") + c.szOptions + " -o " + QuoteAll({out, a, a}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(ScanMp3Frames(out).headerTag, c.szHeader);
    // Cases with 0 have a rate that varies or is left to the encoder, so there is no fixed number
    // to compare.
    if (c.lBitRate) {
      EXPECT_EQ(std::stol(FfprobeValue(out, "stream=bit_rate")), c.lBitRate);
    }
    const ProbedStream probed = Ffprobe(out);
    EXPECT_EQ(probed.sampleRate, c.nRate);
    EXPECT_EQ(probed.channels, c.nChannels);
  }
}

TEST(EncodedTargetOptions, OggQualityOrBitRate) {
  if (!HaveTool("sox") || !HaveTool("ffprobe")) GTEST_SKIP() << "needs sox and ffprobe";
  TempDir dir;
  const std::string a = dir.File("a.wav");
  MakeTone(a, 44100, 2, 16, 0.5, 440);
  // Gives the bit rate ffprobe reports for the stream, in bits per second, so 96 on the command
  // line is expected back as 96000. The output file is overwritten by each call.
  auto bitRateWith = [&](const std::string& sOptions) {
    const std::string out = dir.File("out.ogg");
    CliResult r = RunCli("join -q " + sOptions + " -o " + QuoteAll({out, a, a}));
    EXPECT_EQ(r.exitCode, 0) << sOptions << ": " << r.stderrText;
    return std::stol(FfprobeValue(out, "stream=bit_rate"));
  };
  EXPECT_EQ(bitRateWith("--ogg-bitrate 96"), 96000);
  // Measured, not written down as a number: the default only has to lie between the results of
  // quality 1 and quality 9.
  const long lDefault = bitRateWith("");
  EXPECT_LT(bitRateWith("--ogg-quality 1"), lDefault);
  EXPECT_GT(bitRateWith("--ogg-quality 9"), lDefault);
}

TEST(EncodedTargetOptions, ApeLevelsByName) {
  TempDir dir;
  const std::string a = dir.File("a.wav"), out = dir.File("out.ape");
  MakeTone(a, 22050, 1, 16, 0.3, 440);
  // The number is the level as the file stores it. No option must give the same as "normal".
  const std::pair<const char*, uint16_t> cases[] = {
      {"", 2000},
      {"--ape-level fast", 1000},
      {"--ape-level normal", 2000},
      {"--ape-level high", 3000},
      {"--ape-level extra-high", 4000},
      {"--ape-level insane", 5000},
  };
  for (const auto& [szOptions, nLevel] : cases) {
    SCOPED_TRACE(szOptions);
    CliResult r = RunCli(std::string("join -q ") + szOptions + " -o " + QuoteAll({out, a, a}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The header follows the descriptor, whose size is its third field.
    const Bytes file = ReadFileBytes(out);
    ASSERT_GT(file.size(), 64u);
    // The descriptor's size is read from offset 8, low byte first. Two bytes of the field are
    // enough for so small a value.
    const size_t cbDescriptor = file[8] | file[9] << 8;
    // The level is the first field of the header, also two bytes with the low one first.
    EXPECT_EQ(file[cbDescriptor] | file[cbDescriptor + 1] << 8, nLevel);
  }
}

// The flac tool serves as the reference: at the same level the joined file must have the very same
// audio frames. No option has to match level 5.
TEST(EncodedTargetOptions, FlacLevelsMakeTheFramesFlacMakesAtThem) {
  if (!HaveTool("sox") || !HaveTool("flac")) GTEST_SKIP() << "needs sox and flac";
  TempDir dir;
  const std::string a = dir.File("a.wav"), joined = dir.File("joined.wav");
  MakeTone(a, 44100, 2, 16, 3, 440);
  // The flac tool gets one file, so sox first puts the tone together with itself, giving the
  // samples the join sees.
  RunOrFail("sox " + QuoteAll({a, a, joined}));
  const std::pair<const char*, int> cases[] = {
      {"", 5}, {"--flac-level 0", 0}, {"--flac-level 8", 8}};
  for (const auto& [szOptions, nLevel] : cases) {
    SCOPED_TRACE(szOptions);
    const std::string out = dir.File("out.flac"), ref = dir.File("ref.flac");
    CliResult r = RunCli(std::string("join -q ") + szOptions + " -o " + QuoteAll({out, a, a}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The -f lets it overwrite the reference left by the case before.
    RunOrFail("flac -s -f -" + std::to_string(nLevel) + " -o " + QuoteAll({ref, joined}));
    // Only the audio frames are compared, so metadata may differ between the two files.
    EXPECT_TRUE(FlacAudioFrames(out) == FlacAudioFrames(ref));
  }
}

// Checks each option set twice: in the report printed with -v and in the stream as opusinfo
// measures it.
TEST(EncodedTargetOptions, OpusOptionsShowInTheStreamAndInTheReport) {
  if (!HaveTool("sox") || !HaveTool("opusinfo")) GTEST_SKIP() << "needs sox and opusinfo";
  TempDir dir;
  const std::string a = dir.File("a.wav"), out = dir.File("out.opus");
  MakeTone(a, 44100, 2, 16, 1, 440);
  const struct {
    const char* szOptions;
    double kbps; // opusinfo's average without the Ogg overhead, within 6 %
    const char* szReport;
  } cases[] = {
      // A hard CBR without a rate: opusenc's 96 kbit/s for stereo.
      {"--opus-mode cbr", 96,
       "Opus, cbr at opusenc's default rate, complexity 10, application audio"},
      {"--opus-mode cbr --opus-bitrate 48 --opus-complexity 3 --opus-application voice", 48,
       "Opus, cbr 48 kbit/s, complexity 3, application voice"},
      {"--opus-mode cbr --opus-bitrate 128 --opus-application lowdelay", 128,
       "Opus, cbr 128 kbit/s, complexity 10, application lowdelay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szOptions);
    CliResult r = RunCli(std::string("join -q -v ") + c.szOptions + " -o " + QuoteAll({out, a, a}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The text searched for goes on to ", to ", so the report must end where szReport ends and not
    // list anything more.
    EXPECT_NE(r.stderrText.find("target: opus, " + std::string(c.szReport) + ", to "),
              std::string::npos)
        << r.stderrText;
    EXPECT_EQ(OpusinfoProblems(out), "");
    // The 6 % is taken from the expected rate: for 96 kbit/s it allows 90.24 to 101.76.
    EXPECT_NEAR(std::stod(OpusinfoValue(out, "w/o overhead")), c.kbps, c.kbps * 0.06);
  }
}

// Covers options of another target, values out of range, unknown names and two options that
// exclude each other. All of them must be refused with code 2.
TEST(EncodedTargetOptions, OptionsOfAnotherTargetOrOutOfRangeAreUsageErrors) {
  TempDir dir;
  const std::string a = dir.File("a.wav");
  // The input is a good file, so the options alone can be the reason for the refusal.
  MakeTone(a, 44100, 2, 16, 0.2, 440);
  const std::pair<const char*, const char*> cases[] = {
      {"--bitrate 128 -o x.ogg", "--bitrate applies to the mp3 target only"},
      {"--ogg-quality 3 -o x.mp3", "--ogg-quality applies to the ogg target only"},
      {"--vbr-quality 2 -o x.wav", "--vbr-quality applies to the mp3 target only"},
      {"--ogg-quality 3 --ogg-bitrate 100 -o x.ogg", "exclude each other"},
      {"--vbr fast -o x.mp3", "unknown --vbr 'fast' (off|mt|rh|abr|mtrh)"},
      {"--mode quad -o x.mp3", "unknown --mode 'quad'"},
      {"--quality 10 -o x.mp3", "--quality"},
      {"--ogg-quality 11 -o x.ogg", "--ogg-quality"},
      {"--bitrate 1000 -o x.mp3", "--bitrate"},
      {"--ape-level fast -o x.ogg", "--ape-level applies to the ape target only"},
      {"--ape-level best -o x.ape",
       "unknown --ape-level 'best' (fast|normal|high|extra-high|insane)"},
      {"--opus-bitrate 64 -o x.ogg", "--opus-bitrate applies to the opus target only"},
      {"--ogg-quality 3 -o x.opus", "--ogg-quality applies to the ogg target only"},
      {"--opus-bitrate 5 -o x.opus", "--opus-bitrate"},
      {"--opus-complexity 11 -o x.opus", "--opus-complexity"},
      {"--opus-mode abr -o x.opus", "unknown --opus-mode 'abr' (vbr|cvbr|cbr)"},
      {"--opus-application music -o x.opus",
       "unknown --opus-application 'music' (audio|voice|lowdelay)"},
      {"--flac-level 5 -o x.ape", "--flac-level applies to the flac target only"},
      {"--flac-level 9 -o x.flac", "--flac-level"},
  };
  // Entries for values out of range give just the option's name, so the message must mention it
  // but its wording is left open.
  for (const auto& [szArgs, szShown] : cases) {
    SCOPED_TRACE(szArgs);
    CliResult r = RunCli(std::string("join ") + szArgs + " " + QuoteAll({a, a}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find(szShown), std::string::npos) << r.stderrText;
  }
  // The outputs are named without a folder and would land in the working directory. A refused
  // command must not have created them.
  EXPECT_FALSE(PathExists("x.ogg"));
  EXPECT_FALSE(PathExists("x.mp3"));
  EXPECT_FALSE(PathExists("x.ape"));
  EXPECT_FALSE(PathExists("x.opus"));
  EXPECT_FALSE(PathExists("x.flac"));
}

} // namespace
} // namespace trackfuse::test
