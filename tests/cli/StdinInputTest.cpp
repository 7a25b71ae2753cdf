// `-` as a join input: a stream on standard input, made by flac, lame, oggenc
// or sox, joins as the file itself does, and leaves no copy behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/CliRun.h"
#include "tests/cli/TwoTones.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

class StdinInput : public TwoTones {
protected:
  void SetUp() override { MakeTones(44100, 2, 1.5, 1); }

  // Runs a join with stdin from sStdin and its temporary files in a folder
  // of their own, which must be empty again afterwards.
  CliResult JoinFromStdin(const std::string& sArgs, const std::string& sStdin) {
    CliResult r = RunCli("join -q " + sArgs, "TMPDIR=" + Quote(spoolDir.Path()), sStdin);
    EXPECT_TRUE(std::filesystem::is_empty(spoolDir.Path())) << "a copy of stdin was left behind";
    return r;
  }

  TempDir spoolDir;
  std::string fromFile = dir.File("from-file.wav");
};

TEST_F(StdinInput, AStreamJoinsAsTheFileItself) {
  struct Case {
    const char* szTool;
    const char* szName;
    const char* szMake; // {in} the tone, {out} the stream
    bool bLossless;
  };
  const Case cases[] = {
      {"sox", "stream.wav", "sox {in} {out}", true},
      {"flac", "stream.flac", "flac -s -f -o {out} {in}", true},
      {"lame", "stream.mp3", "lame --silent {in} {out}", false},
      {"oggenc", "stream.ogg", "oggenc -Q -o {out} {in}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    ASSERT_TRUE(HaveTool(c.szTool));
    const std::string stream = dir.File(c.szName);
    RunOrFail(ExpandCommand(c.szMake, a, stream));
    CliResult r = JoinFromStdin("-o " + QuoteAll({out, "-", b}), stream);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(RunCli("join -q -o " + QuoteAll({fromFile, stream, b})).exitCode, 0);
    EXPECT_EQ(FfmpegDecode(out), FfmpegDecode(fromFile));
    if (c.bLossless) {
      EXPECT_EQ(FfmpegDecode(out), Concat({FfmpegDecode(a), FfmpegDecode(b)}));
    }
  }
}

TEST_F(StdinInput, EveryDashEntryReadsTheSameCopy) {
  ASSERT_TRUE(HaveTool("flac"));
  const std::string stream = dir.File("a.flac");
  RunOrFail("flac -s -f -o " + QuoteAll({stream, a}));
  CliResult r = JoinFromStdin("-o " + QuoteAll({out, "-", b, "-"}), stream);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const Bytes tone = FfmpegDecode(a);
  EXPECT_EQ(FfmpegDecode(out), Concat({tone, FfmpegDecode(b), tone}));
}

TEST_F(StdinInput, AnEmptyOrUnreadableStdinFailsAndIsNamedDash) {
  const std::string empty = dir.File("empty");
  WriteFileBytes(empty, {});
  // An empty stream is an input that does not open: nothing is written, or
  // with --keep-going the others are joined.
  CliResult r = JoinFromStdin("-o " + QuoteAll({out, a, "-"}), empty);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stderrText, "trackfuse: error 1: Can't open source file: - (an empty file)\n");
  EXPECT_FALSE(PathExists(out));
  r = JoinFromStdin("--keep-going -o " + QuoteAll({out, a, "-"}), empty);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stderrText, "trackfuse: error 1: Can't open source file: - (an empty file)\n");
  EXPECT_EQ(WavDataChunk(out), WavDataChunk(a));

  std::filesystem::remove(out);
  r = JoinFromStdin("-o " + QuoteAll({out, a, "-"}), dir.Path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stderrText, "trackfuse: standard input: cannot read: Is a directory\n");
  EXPECT_FALSE(PathExists(out));
}

} // namespace
} // namespace trackfuse::test
