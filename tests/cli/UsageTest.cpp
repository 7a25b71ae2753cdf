// The command core: help, version and unknown commands.

#include <gtest/gtest.h>

#include "tests/cli/CliRun.h"

namespace trackfuse::test {
namespace {

// Runs the tool on short argument strings and checks the exit code with a fragment of the text.
// Help and version requests end with 0 and print to stdout; a command line that cannot be run ends
// with 2 and explains itself on stderr.
TEST(CliUsage, HelpAndVersionSucceed) {
  const std::pair<const char*, const char*> cases[] = {
      {"--help", "join"},          {"-h", "info"},
      {"--version", "trackfuse "}, {"join --help", "--start"},
      {"join -h", "--no-header"},  {"info --help", "--json"},
  };
  for (const auto& [args, shown] : cases) {
    CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << args;
    EXPECT_NE(r.stdoutText.find(shown), std::string::npos) << args << ": " << r.stdoutText;
  }
}

TEST(CliUsage, UnknownOrMissingCommandIsAUsageError) {
  // Once a known command is given, the hint names that command's own help.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Try 'trackfuse --help'"},
      {"frobnicate", "Try 'trackfuse --help'"},
      {"info", "Try 'trackfuse info --help'"},
      {"info --bogus x.wav", "Try 'trackfuse info --help'"},
  };
  for (const auto& [args, shown] : cases) {
    CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_NE(r.stderrText.find(shown), std::string::npos) << args << ": " << r.stderrText;
  }
}

} // namespace
} // namespace trackfuse::test
