// What `trackfuse join` prints when a file fails it: the component's number
// and text, the input it names, and the system's reason in parentheses, all
// on one line per error; no input changes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "tests/cli/CliRun.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

const std::string kCantInitOutput = "trackfuse: error 6: Can't init formats conversion";

std::string CantOpen(const std::string& sPath, const std::string& sReason) {
  return "trackfuse: error 1: Can't open source file: " + sPath +
         (sReason.empty() ? "" : " (" + sReason + ")") + "\n";
}

// What the system tells this process when it tries to create sPath itself.
std::string CreateRefusal(const std::string& sPath) {
  const int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(sPath.c_str());
  return "";
}

class JoinErrorLines : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    // Together they outgrow the output's write buffer.
    MakeTone(a, 44100, 2, 16, 3, 440);
    MakeTone(b, 44100, 2, 16, 3, 660);
    WriteFileBytes(junk, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  }
  // Runs the join and checks that it failed with exactly sExpected on stderr
  // and left every input as it was.
  void ExpectFailure(const std::string& sArgs, const std::string& sExpected,
                     const std::string& sOptions = "") {
    std::map<std::string, Bytes> before;
    for (const std::string& sInput : {a, b, junk})
      before[sInput] = ReadFileBytes(sInput);
    CliResult r = RunCli("join -q " + sOptions + sArgs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stderrText, sExpected);
    for (const auto& [sInput, bytes] : before)
      EXPECT_EQ(ReadFileBytes(sInput), bytes) << sInput;
  }
  TempDir dir;
  std::string a = dir.File("a.wav"), b = dir.File("b.wav"), junk = dir.File("junk.wav");
  std::string out = dir.File("out.wav");
};

TEST_F(JoinErrorLines, AnOutputThatCannotBeWrittenIsOneLineWithTheSystemsReason) {
  const std::string folder = dir.File("folder.wav"), inMissing = dir.File("missing/out.wav");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // sysfs takes no new files from anyone, root included.
  const std::string inSys = "/sys/out.wav", sSysRefusal = CreateRefusal(inSys);
  ASSERT_NE(sSysRefusal, "") << "created " << inSys;
  const std::string sFull = "(cannot write /dev/full: No space left on device)\n";
  const struct {
    const char* what;
    std::string sArgs, sExpected;
  } cases[] = {
      {"a folder", "-o " + Quote(folder),
       kCantInitOutput + " (cannot create " + folder + ": Is a directory)\n"},
      {"in a missing folder", "-o " + Quote(inMissing),
       kCantInitOutput + " (cannot create " + inMissing + ": No such file or directory)\n"},
      {"in a folder that takes no files", "-o " + inSys,
       kCantInitOutput + " (cannot create " + inSys + ": " + sSysRefusal + ")\n"},
      // The header goes out at the start, so a full disk shows there.
      {"a full disk", "--to wav -o /dev/full", kCantInitOutput + " " + sFull},
      // Without one it shows when the buffered samples go out.
      {"a full disk, no header", "--to wav --no-header -o /dev/full",
       "trackfuse: error 9: Can't encode audio " + sFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectFailure(c.sArgs + " " + QuoteAll({a, b}), c.sExpected);
  }
  EXPECT_FALSE(PathExists(inMissing));
  EXPECT_FALSE(PathExists(folder + "/out.wav"));
}

TEST_F(JoinErrorLines, AnInputThatCannotBeReadIsNamedWithItsReason) {
  const std::string missing = dir.File("missing.wav"), folder = dir.File("folder.wav");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const Bytes joined = Concat({WavDataChunk(a), WavDataChunk(b)});
  const struct {
    const char* what;
    std::string sInputs, sExpected;
    Bytes keptGoing; // what --keep-going joins
  } cases[] = {
      {"missing", QuoteAll({a, missing, b}), CantOpen(missing, "No such file or directory"),
       joined},
      {"a folder", QuoteAll({a, folder, b}), CantOpen(folder, "Is a directory"), joined},
      {"not audio", QuoteAll({a, junk, b}), CantOpen(junk, "not audio this program reads"), joined},
      {"two of them, the first first", QuoteAll({missing, a, junk}),
       CantOpen(missing, "No such file or directory") +
           CantOpen(junk, "not audio this program reads"),
       WavDataChunk(a)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Checked before the join: nothing is written.
    ExpectFailure("-o " + Quote(out) + " " + c.sInputs, c.sExpected);
    EXPECT_FALSE(PathExists(out));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("--keep-going, ") + c.what);
    std::remove(out.c_str());
    ExpectFailure("-o " + Quote(out) + " " + c.sInputs, c.sExpected, "--keep-going ");
    // The join went on past them.
    EXPECT_EQ(WavDataChunk(out), c.keptGoing);
  }
}

TEST_F(JoinErrorLines, ADamagedMediaReaderInputIsNamedWithItsReason) {
  for (const char* tool : {"ffmpeg", "opusenc", "wavpack"})
    ASSERT_TRUE(HaveTool(tool)) << tool;
  // Each file's first 64 bytes: its header with nothing of its sound.
  const struct {
    const char* szName;
    const char* szCommand;
  } makers[] = {
      {"cut.m4a", "ffmpeg -v error -nostdin -i {in} -c:a aac {out}"},
      {"cut.opus", "opusenc --quiet {in} {out}"},
      {"cut.mka", "ffmpeg -v error -nostdin -i {in} -c:a libopus {out}"},
      {"cut.wv", "wavpack -q {in} -o {out}"},
      {"cut.ac3", "ffmpeg -v error -nostdin -i {in} -c:a ac3 {out}"},
  };
  for (const auto& m : makers) {
    SCOPED_TRACE(m.szName);
    const std::string whole = dir.File(std::string("whole-") + m.szName);
    RunOrFail(ExpandCommand(m.szCommand, a, whole));
    const std::string cut = dir.File(m.szName);
    WriteFileBytes(cut, Slice(ReadFileBytes(whole), 0, 64));
    const Bytes before = ReadFileBytes(cut);
    ExpectFailure("-o " + QuoteAll({out, a, cut, b}),
                  CantOpen(cut, "not audio this program reads"));
    EXPECT_FALSE(PathExists(out));
    EXPECT_EQ(ReadFileBytes(cut), before);
  }
}

TEST_F(JoinErrorLines, AFirstInputThatCannotBeReadEndsTheJoinWithNothingWritten) {
  // It would have fixed the output's format.
  const std::string missing = dir.File("missing.wav");
  ExpectFailure("-o " + QuoteAll({out, missing, a, b}),
                CantOpen(missing, "No such file or directory"));
  EXPECT_FALSE(PathExists(out));
  ExpectFailure("-o " + QuoteAll({out, junk, a, b}),
                CantOpen(junk, "not audio this program reads"));
  EXPECT_FALSE(PathExists(out));
}

TEST_F(JoinErrorLines, WhatTheUserMayNotTouchIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes every file";
  const std::string readOnly = dir.File("read-only"), inReadOnly = readOnly + "/out.wav";
  ASSERT_EQ(::mkdir(readOnly.c_str(), 0555), 0);
  ExpectFailure("-o " + QuoteAll({inReadOnly, a, b}),
                kCantInitOutput + " (cannot create " + inReadOnly + ": Permission denied)\n");
  EXPECT_FALSE(PathExists(inReadOnly));

  const std::string locked = dir.File("locked.wav");
  MakeTone(locked, 44100, 2, 16, 1, 880);
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  ExpectFailure("-o " + QuoteAll({out, a, locked, b}), CantOpen(locked, "Permission denied"));
  EXPECT_FALSE(PathExists(out));
  ExpectFailure("-o " + QuoteAll({out, a, locked, b}), CantOpen(locked, "Permission denied"),
                "--keep-going ");
  EXPECT_EQ(WavDataChunk(out), Concat({WavDataChunk(a), WavDataChunk(b)}));
}

} // namespace
} // namespace trackfuse::test
