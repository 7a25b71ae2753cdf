// Signals during a join: a stop signal cancels it at its next block and the
// output is finished with what was joined; one that was ignored when the
// program started stays ignored; a kill leaves a file readable as far as it
// was written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#include "cli/SignalIgnored.h"
#include "tests/cli/CliRun.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

extern char** environ;

namespace trackfuse::test {
namespace {

constexpr double kInputSeconds = 20;
// Output that far in holds audio, whatever its header.
constexpr int64_t kCbUnderWay = 64 * 1024;

// A signal ignored in this process for the scope, so a child spawned inside
// it starts with the signal ignored, as under nohup or in a background job.
using cli::SignalIgnored;

// A running `trackfuse join`, its stdout thrown away.
class JoinProcess {
public:
  // iIgnoredSignal, when not 0, is ignored from the program's start. Without
  // sStderr the join is quiet and its stderr thrown away.
  JoinProcess(std::vector<std::string> args, int iIgnoredSignal, const std::string& sStderr) {
    args.insert(args.begin(), {TRACKFUSE_CLI, "join"});
    if (sStderr.empty()) args.insert(args.begin() + 2, "-q");
    std::vector<char*> argv;
    for (std::string& s : args)
      argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, sStderr.empty() ? "/dev/null" : sStderr.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::optional<SignalIgnored> ignored;
    if (iIgnoredSignal != 0) ignored.emplace(iIgnoredSignal);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~JoinProcess() {
    if (pid_ > 0 && !bReaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  JoinProcess(const JoinProcess&) = delete;
  JoinProcess& operator=(const JoinProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // True while it runs; once it has ended, status_ holds how.
  bool Running() {
    if (bReaped_) return false;
    bReaped_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return !bReaped_;
  }
  void Signal(int sig) { kill(pid_, sig); }
  // The exit status, or 128 + the signal that ended it, as shells report it.
  int Wait() {
    if (!bReaped_) waitpid(pid_, &status_, 0);
    bReaped_ = true;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

private:
  pid_t pid_ = -1;
  bool bReaped_ = false;
  int status_ = 0;
};

class CliInterrupt : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffprobe"));
    MakeTone(in, 44100, 2, 16, kInputSeconds, 440);
  }

  // Starts joins of ever more copies of the input until one is still running
  // once its output holds audio, and hands it to act, which says whether its
  // signal reached the join (false: the join had ended first; try longer).
  void WithJoinUnderWay(const std::function<bool(JoinProcess&, int nEntries)>& act,
                        int iIgnoredSignal = 0, const std::string& sStderr = "") {
    for (int nEntries = 2; nEntries <= 512; nEntries *= 4) {
      std::remove(out.c_str());
      std::vector<std::string> args = joinOptions;
      args.insert(args.end(), {"-o", out});
      for (int i = 0; i < nEntries; ++i)
        args.push_back(in);
      JoinProcess join(args, iIgnoredSignal, sStderr);
      ASSERT_TRUE(join.Started());
      while (join.Running() && FileSizeOf(out) < kCbUnderWay)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!join.Running()) {
        ASSERT_EQ(join.Wait(), 0) << "the join failed before it was under way";
        continue;
      }
      if (act(join, nEntries)) return;
    }
    FAIL() << "every join ended before the signal reached it";
  }

  TempDir dir;
  std::string in = dir.File("in.wav"), out = dir.File("out.wav");
  std::vector<std::string> joinOptions; // before -o
};

uint32_t RiffSize(const Bytes& file) {
  return file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
}

TEST_F(CliInterrupt, AStopSignalFinishesTheOutputAndExitsAsTheShellReportsIt) {
  const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& [iSignal, iExit] : cases) {
    SCOPED_TRACE(strsignal(iSignal));
    WithJoinUnderWay([&, iSignal = iSignal, iExit = iExit](JoinProcess& join, int nEntries) {
      join.Signal(iSignal);
      int status = join.Wait();
      if (status == 0) return false;
      EXPECT_EQ(status, iExit);
      ProbedStream s = Ffprobe(out);
      EXPECT_EQ(s.codec, "pcm_s16le");
      EXPECT_GT(s.durationSeconds, 0);
      // A signal during the last blocks may stop the join with nothing left.
      EXPECT_LE(s.durationSeconds, kInputSeconds * nEntries);
      // The header was finished: the RIFF size covers the file.
      Bytes file = ReadFileBytes(out);
      if (file.size() < 8) {
        ADD_FAILURE() << "no RIFF header";
        return true;
      }
      EXPECT_EQ(RiffSize(file) + 8u, file.size());
      return true;
    });
  }
}

TEST_F(CliInterrupt, AStopSignalSaysHowMuchAudioTheOutputKeeps) {
  const std::string err = dir.File("stderr"), raw = dir.File("out.raw");
  // With a header the length is read back from the output; without one, it
  // follows from the output's size.
  for (bool bHeader : {true, false}) {
    SCOPED_TRACE(bHeader ? "wav" : "--no-header");
    if (!bHeader) {
      out = raw;
      joinOptions = {"--to", "wav", "--no-header"};
    }
    WithJoinUnderWay(
        [&](JoinProcess& join, int) {
          join.Signal(SIGINT);
          if (join.Wait() == 0) return false;
          const Bytes said = ReadFileBytes(err);
          const std::string sSaid(said.begin(), said.end());
          const std::regex kept("trackfuse: stopped by SIGINT; (.*) keeps "
                                "(\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d) of audio\n");
          std::smatch m;
          if (!std::regex_match(sSaid, m, kept)) {
            ADD_FAILURE() << sSaid;
            return true;
          }
          EXPECT_EQ(m[1], out);
          const double seconds = std::stoi(m[2]) * 3600 + std::stoi(m[3]) * 60 + std::stoi(m[4]) +
                                 std::stoi(m[5]) / 1000.0;
          const double secondsThere = bHeader ? Ffprobe(out).durationSeconds
                                              : static_cast<double>(FileSizeOf(out)) / (44100 * 4);
          // To the millisecond it is printed in.
          EXPECT_NEAR(seconds, secondsThere, 0.0011);
          EXPECT_GT(seconds, 0);
          return true;
        },
        0, err);
  }
}

TEST_F(CliInterrupt, AStopSignalIgnoredAtTheStartStaysIgnored) {
  const Bytes input = WavDataChunk(in);
  for (int iSignal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(iSignal));
    WithJoinUnderWay(
        [&, iSignal = iSignal](JoinProcess& join, int nEntries) {
          join.Signal(iSignal);
          EXPECT_EQ(join.Wait(), 0);
          EXPECT_EQ(WavDataChunk(out).size(), input.size() * static_cast<size_t>(nEntries));
          EXPECT_NEAR(Ffprobe(out).durationSeconds, kInputSeconds * nEntries, 1e-3);
          return true;
        },
        iSignal);
  }
}

TEST_F(CliInterrupt, AKilledJoinLeavesAReadableFileWithAPrefixOfTheAudio) {
  const Bytes input = WavDataChunk(in);
  WithJoinUnderWay([&](JoinProcess& join, int nEntries) {
    join.Signal(SIGKILL);
    int status = join.Wait();
    if (status == 0) return false;
    EXPECT_EQ(status, 128 + SIGKILL);
    // The header written at the start already describes the stream.
    EXPECT_EQ(RunOrFail("sox --i -r " + Quote(out)), "44100\n");
    EXPECT_EQ(RunOrFail("sox --i -c " + Quote(out)), "2\n");
    ProbedStream s = Ffprobe(out);
    EXPECT_EQ(s.codec, "pcm_s16le");
    EXPECT_GT(s.durationSeconds, 0);
    // Both readers take the audio to the end of the file, and what it holds is
    // the start of the joined inputs.
    const Bytes decoded = FfmpegDecode(out);
    const std::string sSoxDecoded = RunOrFail("sox -V1 " + Quote(out) + " -t raw -");
    EXPECT_EQ(Bytes(sSoxDecoded.begin(), sSoxDecoded.end()), decoded);
    EXPECT_GT(decoded.size(), 0u);
    // On a fast machine the kill may land after the last block, as the
    // program ends.
    EXPECT_LE(decoded.size(), input.size() * static_cast<size_t>(nEntries));
    size_t cbFrom = 0;
    while (cbFrom < decoded.size() &&
           Slice(decoded, cbFrom, input.size()) ==
               Slice(input, 0, std::min(input.size(), decoded.size() - cbFrom)))
      cbFrom += input.size();
    EXPECT_GE(cbFrom, decoded.size()) << "differs in the copy starting at byte " << cbFrom;
    return true;
  });
}

} // namespace
} // namespace trackfuse::test
