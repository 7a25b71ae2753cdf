// What `trackfuse join` says when the output fails part-way, on every
// target alike, and when an input ends before its header says.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/CliRun.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// `trackfuse ARGS` whose files cannot grow past cbLimit bytes: a full disk
// for the output (the inputs are only read).
CliResult RunWithFileLimit(uint64_t cbLimit, const std::string& sArgs) {
  // The program's stderr is caught in a file in a folder of its own, apart from stdout, so that a
  // test can compare it whole.
  TempDir errDir;
  const std::string sErrFile = errDir.File("stderr");
  // Bash counts `ulimit -f` in blocks of 1024 bytes, hence the division: 20'000 becomes 19 blocks,
  // or 19456 bytes. XFSZ has to be ignored because its default action kills the process; once
  // ignored, the write past the limit fails with "File too large" instead. Both settings survive
  // the exec.
  CommandResult r = Run("bash -c " +
                        Quote("trap '' XFSZ; ulimit -f " + std::to_string(cbLimit / 1024) +
                              "; exec " + Quote(TRACKFUSE_CLI) + " " + sArgs) +
                        " </dev/null 2>" + Quote(sErrFile));
  const Bytes err = ReadFileBytes(sErrFile);
  return {r.exitCode, r.stdoutText, std::string(err.begin(), err.end())};
}

// Past the first seconds of each target's output for 40 s of tone, short of the whole.
uint64_t LimitPartWay(const std::string& sTarget) {
  // As 16-bit stereo at 44100 Hz, WAV takes 176400 bytes a second, so this limit falls about 11 s
  // into the 40 s.
  if (sTarget == "wav") return 2'000'000;
  if (sTarget == "ogg") return 20'000;
  return sTarget == "ape" ? 700'000 : 150'000;
}

TEST(OutputFaultLines, AFullDiskIsOneLineWithTheSameNumberAndReasonOnEveryTarget) {
  ASSERT_TRUE(HaveTool("sox"));
  TempDir dir;
  const std::string a = dir.File("a.wav");
  MakeTone(a, 44100, 2, 16, 20, 440);
  for (const char* szTarget : {"wav", "acm", "mp3", "ogg", "wma", "ape", "opus", "flac"}) {
    SCOPED_TRACE(szTarget);
    // The name has no extension, so the target is chosen by --to.
    const std::string out = dir.File(std::string("out-") + szTarget);
    const std::string sAcm = std::string(szTarget) == "acm"
                                 ? "--acm-tag 'IMA ADPCM' --acm-format '44.100 kHz, 4 Bit, Stereo' "
                                 : "";
    const CliResult r = RunWithFileLimit(LimitPartWay(szTarget),
                                         "join -q --to " + std::string(szTarget) + " " + sAcm +
                                             "-o " + Quote(out) + " " + QuoteAll({a, a}));
    EXPECT_EQ(r.exitCode, 1);
    // Comparing the whole text proves that there is one line and no second complaint, for instance
    // from closing the file.
    EXPECT_EQ(r.stderrText, "trackfuse: error 9: Can't encode audio (cannot write " + out +
                                ": File too large)\n");
    // What was written before the failure stays on disk.
    EXPECT_TRUE(PathExists(out));
  }
}

TEST(OutputFaultLines, AnInputThatEndsBeforeItsHeaderSaysIsAWarningAndTheJoinGoesOn) {
  ASSERT_TRUE(HaveTool("sox"));
  TempDir dir;
  const std::string a = dir.File("a.wav"), b = dir.File("b.wav"), out = dir.File("out.wav");
  MakeTone(a, 8000, 1, 16, 1, 440);
  // At 8000 Hz, mono, 16 bits, a second is 16000 bytes. The cut below keeps the 44 header bytes
  // and 496000 of the 1600000 data bytes, while the header still claims 100 s, which the warning
  // shows as 0:01:40.
  MakeTone(b, 8000, 1, 16, 100, 660);
  // 31 of its 100 seconds are left.
  std::filesystem::resize_file(b, 44 + 31 * 16000);
  // a is named again after the short file, so the join has to carry on past it.
  const CliResult r = RunCli("join -q -o " + Quote(out) + " " + QuoteAll({a, b, a}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stderrText,
            "trackfuse: warning: " + b + " ends at 0:00:31, its header says 0:01:40\n");
}

TEST(OutputFaultLines, OptionsNoTargetCanHonourAreRefusedBeforeAnythingIsWritten) {
  ASSERT_TRUE(HaveTool("sox"));
  TempDir dir;
  const std::string a = dir.File("a.wav"), out = dir.File("out.mp3");
  MakeTone(a, 44100, 2, 16, 1, 440);
  // szLine is only a part of the expected message. The second case gives no --vbr-max, so the 128
  // in its message is a value the command line did not set.
  const struct {
    const char* szArgs;
    const char* szLine;
  } cases[] = {
      {"--vbr-min 320 --vbr-max 32", "--vbr-min 320 is above --vbr-max 32"},
      {"--vbr-min 192", "--vbr-min 192 is above --vbr-max 128"},
      {"--length 0", "--length"},
      {"--to wav --rate 1", "--rate 1 is out of reach of the first input's 44100 Hz (44..1000000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szArgs);
    const CliResult r =
        RunCli("join -q -o " + Quote(out) + " " + c.szArgs + " " + QuoteAll({a, a}));
    // Refused options exit with 2, whereas a join that fails while writing exits with 1.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find(c.szLine), std::string::npos) << r.stderrText;
    // The cases share one output name, so a file left by one would fail those after it as well.
    EXPECT_FALSE(PathExists(out));
  }
}

} // namespace
} // namespace trackfuse::test
