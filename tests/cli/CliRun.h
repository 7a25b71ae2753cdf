#pragma once
// Running the built trackfuse binary from the suites.

#include <string>

namespace trackfuse::test {

struct CliResult {
  int exitCode = -1;
  std::string stdoutText;
  std::string stderrText;
};

// Runs `trackfuse ARGS` (ARGS already quoted for the shell) with stdin from
// sStdin, capturing both output streams; sEnvironment (NAME=VALUE ...)
// is added to its environment.
CliResult RunCli(const std::string& sArgs, const std::string& sEnvironment = "",
                 const std::string& sStdin = "/dev/null");

// A tone made with sox: `sine HZ` on every channel, at the given format.
void MakeTone(const std::string& sPath, uint32_t nRate, uint16_t nChannels, uint16_t nBits,
              double seconds, int hz);

// The quoted paths, space-separated, for a command line.
std::string QuoteAll(std::initializer_list<std::string> paths);

} // namespace trackfuse::test
