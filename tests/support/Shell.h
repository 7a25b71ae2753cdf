#pragma once
// The shell as the suites use it: outside tools run with quoted arguments,
// their output read back, and small libraries compiled on the spot.

#include <string>
#include <vector>

namespace trackfuse::test {

struct CommandResult {
  int exitCode = -1;
  std::string stdoutText;
};
// Runs sCommand through the shell; stderr goes to the test log.
CommandResult Run(const std::string& sCommand);
// Runs it and fails the current test (ADD_FAILURE) when it does not exit 0.
std::string RunOrFail(const std::string& sCommand);
// Quotes a text for the shell.
std::string Quote(const std::string& s);
// Fails the current test when a tool the suites rely on is missing.
bool HaveTool(const std::string& sName);
// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& sText);
// sCommand with {in} and {out} replaced by the quoted paths.
std::string ExpandCommand(std::string sCommand, const std::string& in, const std::string& out);

// Compiles a C source into a shared library in sDir; its path, empty (and a
// failure) when the compiler refused. For stand-ins of a bound library that
// fail on purpose.
std::string BuildSharedLibrary(const std::string& sDir, const std::string& sName,
                               const std::string& sSource);

} // namespace trackfuse::test
