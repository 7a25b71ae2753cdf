// What `trackfuse join` checks against the files before it joins: it never
// writes over an input, refuses a --start its input does not reach, and cuts
// --length windows to the frame.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/CliRun.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

namespace fs = std::filesystem;

// Each test makes short tones in a temporary folder, runs the join on them and compares the exit
// code, stderr and output with values worked out from the inputs themselves. Exit code 1 marks a
// join refused over its destination, 2 a usage error such as a --start out of reach. The refusal
// tests also look at what is left on disk: the inputs keep their bytes, or no output appears.
class JoinChecks : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffprobe"));
  }
  // The defaults give 8000 frames of 2 bytes a second, the 16000 bytes a second that the offsets
  // in the --start test count on.
  std::string Tone(const std::string& name, double seconds, uint32_t nRate = 8000,
                   uint16_t nChannels = 1) {
    std::string sPath = dir.File(name);
    MakeTone(sPath, nRate, nChannels, 16, seconds, 440);
    return sPath;
  }
  TempDir dir;
  // Initialised from dir, so dir has to stay declared above it.
  std::string out = dir.File("out.wav");
};

TEST_F(JoinChecks, ADestinationThatIsAnInputIsRefusedAndNoInputChanges) {
  const std::string a = Tone("a.wav", 0.5), b = Tone("b.wav", 0.4), c = Tone("c.wav", 0.3);
  fs::create_symlink(a, dir.File("link-to-a.wav"));
  // A hard link is a second name for the same file, with no link to resolve; only the file's
  // identity gives it away.
  fs::create_hard_link(a, dir.File("hard-a.wav"));
  const std::pair<const char*, std::string> cases[] = {
      {"same path", "-o " + QuoteAll({a, a, b})},
      {"./ spelling", "-o " + QuoteAll({dir.Path() + "/./a.wav", a, b})},
      {"symlink", "-o " + QuoteAll({dir.File("link-to-a.wav"), a, b})},
      {"hard link", "-o " + QuoteAll({dir.File("hard-a.wav"), a, b})},
      {"second input", "-o " + QuoteAll({b, a, b})},
      {"third input, with a window", "-o " + QuoteAll({c, a, b}) + " --length 1 " + Quote(c)},
      // Said before the join starts, so before any error of the inputs.
      {"after a missing input", "-o " + QuoteAll({b, dir.File("missing.wav"), b})},
  };
  const Bytes before[] = {ReadFileBytes(a), ReadFileBytes(b), ReadFileBytes(c)};
  for (const auto& [what, sArgs] : cases) {
    SCOPED_TRACE(what);
    CliResult r = RunCli("join " + sArgs);
    EXPECT_EQ(r.exitCode, 1);
    // The whole text is compared, so the missing input may not add a line of its own.
    EXPECT_EQ(r.stderrText, "trackfuse: error 6: Destination is one of the source files\n");
    EXPECT_EQ(ReadFileBytes(a), before[0]);
    EXPECT_EQ(ReadFileBytes(b), before[1]);
    EXPECT_EQ(ReadFileBytes(c), before[2]);
  }
}

TEST_F(JoinChecks, AStartAtOrPastTheEndOfItsInputIsAUsageError) {
  const std::string a = Tone("a.wav", 3), b = Tone("b.wav", 2.5);
  struct Case {
    std::string sArgs;
    std::string sNamed; // the input and its duration, as the message gives them
  } cases[] = {
      {"--start 3 " + QuoteAll({a, b}), "'" + a + "', which lasts 3.000 s"},
      {Quote(a) + " --start 3 " + Quote(b), "'" + b + "', which lasts 2.500 s"},
      {Quote(a) + " --start 99 --length 1 " + Quote(b), "'" + b + "', which lasts 2.500 s"},
  };
  // The first case starts at 3 in a 3-second tone: exactly at the end is already too far.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sArgs);
    CliResult r = RunCli("join -o " + Quote(out) + " " + c.sArgs);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find("is at or past the end of " + c.sNamed), std::string::npos)
        << r.stderrText;
    EXPECT_FALSE(PathExists(out));
  }
  // Just inside the end is a start like any other.
  CliResult r = RunCli("join -o " + Quote(out) + " " + Quote(a) + " --start 2 " + Quote(b));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // Two seconds in is byte 32000 of b's 40000; the remaining 8000 bytes are its last half second.
  EXPECT_EQ(WavDataChunk(out), Concat({WavDataChunk(a), Slice(WavDataChunk(b), 2 * 16000, 8000)}));
}

TEST_F(JoinChecks, LengthGivesExactlyThatManySecondsOfTheRightFrames) {
  for (uint32_t nRate : {8000u, 44100u, 48000u}) {
    SCOPED_TRACE(nRate);
    const std::string a = Tone("a.wav", 7, nRate, 2), b = Tone("b.wav", 0.5, nRate, 2);
    CliResult r = RunCli("join -o " + Quote(out) + " --start 1 --length 5 " + QuoteAll({a, b}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // Two channels of 16 bits make 4-byte frames.
    const size_t cbPerSecond = nRate * 4;
    EXPECT_EQ(WavDataChunk(out),
              Concat({Slice(WavDataChunk(a), cbPerSecond, 5 * cbPerSecond), WavDataChunk(b)}));
    // At 44100 Hz that is 220500 + 22050 = 242550 frames per channel: five seconds of a and all of
    // b.
    EXPECT_EQ(std::stoul(RunOrFail("sox --i -s " + Quote(out))), 5 * nRate + nRate / 2);
    EXPECT_NEAR(Ffprobe(out).durationSeconds, 5.5, 1e-3);
  }
}

} // namespace
} // namespace trackfuse::test
