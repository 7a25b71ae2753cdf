// `trackfuse codecs wma` and the wma options of `trackfuse join`; `info` of
// Windows Media and MP3 files.

#include <gtest/gtest.h>

#include <regex>

#include "tests/cli/CliRun.h"
#include "tests/cli/TwoTones.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// The joins here pass no --to; the .wma extension of the output selects the target.
class WmaCommands : public TwoTones {
protected:
  WmaCommands() : TwoTones("out.wma") {}
  // The two lengths add up to the 1.0 s that the join test expects.
  void SetUp() override { MakeTones(22050, 1, 0.6, 0.4); }
};

TEST_F(WmaCommands, CodecsWmaListsCodecsAndFormatsByIndex) {
  CliResult r = RunCli("codecs wma");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  // A codec line starts in the first column and a format line is indented by two spaces, so no
  // line can match both.
  const std::regex codec(R"(\d+: \S.*)"), format(R"(  \d+: \d+ kbps, \d+ kHz, (mono|stereo))");
  const std::vector<std::string> lines = Lines(r.stdoutText);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("0: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("  0: ", 0), 0u) << lines[1];
  int codecs = 0;
  // Format lines are skipped; what remains must be codec lines numbered 0, 1, 2 and so on without
  // a gap, which the counter checks as it advances.
  for (const std::string& line : lines) {
    if (std::regex_match(line, format)) continue;
    EXPECT_TRUE(std::regex_match(line, codec)) << line;
    EXPECT_EQ(line.rfind(std::to_string(codecs++) + ": ", 0), 0u) << line;
  }

  r = RunCli("codecs wma --rate 8000");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.stderrText.find("--rate applies to 'codecs acm' only"), std::string::npos)
      << r.stderrText;
}

TEST_F(WmaCommands, JoinChoosesTheFormatOfTheFirstInputOrTheOneNamed) {
  CliResult r = RunCli("join -q -o " + QuoteAll({out, a, b}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ProbedStream probed = Ffprobe(out);
  EXPECT_EQ(probed.sampleRate, 22050u);
  EXPECT_EQ(probed.channels, 1);
  // The encoder may pad the end, so the length may be off by 4096 samples, about 0.19 s at 22050
  // Hz.
  EXPECT_NEAR(probed.durationSeconds, 1.0, 2 * 2048.0 / 22050);

  // The first format of codec 0, whatever it is, as `codecs wma` names it.
  const std::string listing = RunCli("codecs wma").stdoutText;
  // The matches in m point into listing, which therefore has to be a named string that outlives
  // them. The search stops at the first indented "0:" line, which belongs to codec 0 because the
  // listing starts with that codec.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(listing, m, std::regex(R"(  0: (\d+) kbps, (\d+) kHz, (\w+))")));
  r = RunCli("join -q --wma-codec 0 --wma-format 0 -o " + QuoteAll({out, a, b}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  probed = Ffprobe(out);
  // The listing shows whole kHz, so the probed rate is divided as an integer: 22050 Hz compares as
  // 22.
  EXPECT_EQ(probed.sampleRate / 1000, std::stoul(m[2].str()));
  EXPECT_EQ(probed.channels, m[3] == "mono" ? 1 : 2);
}

TEST_F(WmaCommands, IndicesOutOfRangeAndOptionsOfOtherTargetsAreUsageErrors) {
  // Each pair is the arguments and a text that stderr must contain. An index that is too high must
  // point the user to the command that lists the valid ones.
  const std::pair<std::string, const char*> cases[] = {
      {"--wma-codec 99 -o " + QuoteAll({out, a, b}), "trackfuse codecs wma"},
      {"--wma-format 9999 -o " + QuoteAll({out, a, b}), "trackfuse codecs wma"},
      {"--wma-format -1 -o " + QuoteAll({out, a, b}), "--wma-format"},
      {"--wma-codec 0 -o " + QuoteAll({dir.File("x.mp3"), a, b}),
       "--wma-codec applies to the wma target only"},
  };
  for (const auto& [args, shown] : cases) {
    CliResult r = RunCli("join -q " + args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_NE(r.stderrText.find(shown), std::string::npos) << args << ": " << r.stderrText;
    EXPECT_FALSE(PathExists(out)) << args;
  }
}

TEST_F(WmaCommands, InfoShowsTheDurationAndTagsOfMp3AndWma) {
  ASSERT_TRUE(HaveTool("lame"));
  const std::string mp3 = dir.File("a.mp3"), wma = dir.File("a.wma");
  // Both files get the same title and artist, through lame's own options here and ffmpeg's
  // metadata below, so one list of expected texts serves for both formats.
  RunOrFail("lame --quiet --tt 'Song' --ta 'Band' " + QuoteAll({a, mp3}));
  RunOrFail("ffmpeg -v error -nostdin -i " + Quote(a) +
            " -c:a wmav2 -metadata title=Song -metadata artist=Band " + Quote(wma));
  CliResult r = RunCli("info " + QuoteAll({mp3, wma}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* shown : {"22050 Hz", "title", "Song", "artist", "Band", " ms)"})
    EXPECT_NE(r.stdoutText.find(shown), std::string::npos) << shown << " in " << r.stdoutText;
}

} // namespace
} // namespace trackfuse::test
