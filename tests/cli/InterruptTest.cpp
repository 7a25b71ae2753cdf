// SIGINT during a join: the join is cancelled at its next block, the output
// is finished with what was joined, and the exit status says so.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "tests/cli/CliRun.h"

extern char** environ;

namespace trackfuse::test {
namespace {

// A running `trackfuse join`, its output streams thrown away.
class JoinProcess {
public:
  explicit JoinProcess(std::vector<std::string> args) {
    args.insert(args.begin(), {TRACKFUSE_CLI, "join", "-q"});
    std::vector<char*> argv;
    for (std::string& s : args)
      argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~JoinProcess() {
    if (pid_ > 0 && !bReaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  // True while it runs; once it has ended, status_ holds how.
  bool Running() {
    if (bReaped_) return false;
    bReaped_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return !bReaped_;
  }
  void Signal(int sig) { kill(pid_, sig); }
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

TEST(CliInterrupt, SigintFinishesTheOutputAndExits130) {
  ASSERT_TRUE(HaveTool("sox"));
  ASSERT_TRUE(HaveTool("ffprobe"));
  TempDir dir;
  std::string in = dir.File("in.wav"), out = dir.File("out.wav");
  MakeTone(in, 44100, 2, 16, 20, 440);

  // The signal goes in once the output exists, i.e. the join is under way. A
  // machine fast enough to finish first gets a longer list.
  for (int nEntries = 8; nEntries <= 512; nEntries *= 4) {
    std::remove(out.c_str());
    std::vector<std::string> args{"-o", out};
    for (int i = 0; i < nEntries; ++i)
      args.push_back(in);
    JoinProcess join(args);
    ASSERT_TRUE(join.Started());
    while (join.Running() && !PathExists(out))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!join.Running()) {
      ASSERT_EQ(join.Wait(), 0) << "the join failed before it wrote anything";
      continue;
    }
    join.Signal(SIGINT);
    int status = join.Wait();
    if (status == 0) continue; // the join ended before the signal came
    EXPECT_EQ(status, 130);
    ProbedStream s = Ffprobe(out);
    EXPECT_EQ(s.codec, "pcm_s16le");
    EXPECT_GT(s.durationSeconds, 0);
    EXPECT_LT(s.durationSeconds, 20.0 * nEntries);
    // The header was finished: the RIFF size covers the file.
    Bytes file = ReadFileBytes(out);
    ASSERT_GE(file.size(), 8u);
    uint32_t cbRiff = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
    EXPECT_EQ(cbRiff + 8u, file.size());
    return;
  }
  FAIL() << "every join ended before SIGINT reached it";
}

} // namespace
} // namespace trackfuse::test
