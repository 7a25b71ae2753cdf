/*
 * Runs the command-line program through the shell for the suites and builds what its command lines
 * need. The shell call returns only the exit code and stdout, so stderr takes a detour through a
 * file in a temporary folder that lives as long as the call.
 */
#include "tests/cli/CliRun.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

#include <sstream>

namespace trackfuse::test {

CliResult RunCli(const std::string& sArgs, const std::string& sEnvironment,
                 const std::string& sStdin) {
  TempDir errDir;
  std::string sErrFile = errDir.File("stderr");
  const std::string sEnv = sEnvironment.empty() ? "" : "env " + sEnvironment + " ";
  // Only the program, stdin and stderr paths are quoted here; sArgs and sEnvironment reach the
  // shell as they are.
  CommandResult r = Run(sEnv + Quote(TRACKFUSE_CLI) + " " + sArgs + " <" + Quote(sStdin) + " 2>" +
                        Quote(sErrFile));
  Bytes err = ReadFileBytes(sErrFile);
  return {r.exitCode, r.stdoutText, std::string(err.begin(), err.end())};
}

void MakeTone(const std::string& sPath, uint32_t nRate, uint16_t nChannels, uint16_t nBits,
              double seconds, int hz) {
  SoxTone(sPath, nRate, nChannels, nBits, seconds, "", hz);
}

std::string QuoteAll(std::initializer_list<std::string> paths) {
  std::string s;
  for (const std::string& sPath : paths) {
    // The blank goes before every path but the first, so an empty list gives an empty string.
    if (!s.empty()) s += ' ';
    s += Quote(sPath);
  }
  return s;
}

} // namespace trackfuse::test
