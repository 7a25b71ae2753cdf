/*
 * Runs shell commands and captures their stdout, with helpers to quote arguments, split output and
 * fill in command templates. Run is the base that the others build on: it reports an exit code and
 * leaves the verdict to its caller, while RunOrFail, HaveTool and BuildSharedLibrary turn a
 * failure into a failed test and carry on.
 */
#include "tests/support/Shell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <utility>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {

CommandResult Run(const std::string& sCommand) {
  CommandResult result;
  FILE* pipe = popen(sCommand.c_str(), "r");
  // The exit code is still -1 here, so a shell that could not be started does not pass for
  // success.
  if (!pipe) return result;
  char buf[4096];
  size_t n;
  // Appending by count keeps zero bytes, which decoded audio is full of. Reading to the end before
  // pclose also lets the command finish its output.
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    result.stdoutText.append(buf, n);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string RunOrFail(const std::string& sCommand) {
  CommandResult r = Run(sCommand);
  if (r.exitCode != 0) ADD_FAILURE() << "command failed (" << r.exitCode << "): " << sCommand;
  return r.stdoutText;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: it's becomes 'it'\''s'.
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

bool HaveTool(const std::string& sName) {
  bool found = Run("command -v " + Quote(sName) + " >/dev/null 2>&1").exitCode == 0;
  if (!found) ADD_FAILURE() << "tool not installed: " << sName << " (./build.sh test installs it)";
  return found;
}

std::vector<std::string> Lines(const std::string& sText) {
  std::vector<std::string> lines;
  std::istringstream in(sText);
  // A final line break adds no empty line, but empty lines between others are kept: "a\n\nb\n"
  // gives three.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string ExpandCommand(std::string sCommand, const std::string& in, const std::string& out) {
  // Quote adds the quotes, so the placeholders must stand bare in the template. Every occurrence
  // is replaced.
  for (const auto& [key, value] : {std::pair{"{in}", in}, std::pair{"{out}", out}})
    for (size_t at = sCommand.find(key); at != std::string::npos; at = sCommand.find(key, at + 1))
      sCommand.replace(at, std::string(key).size(), Quote(value));
  return sCommand;
}

std::string BuildSharedLibrary(const std::string& sDir, const std::string& sName,
                               const std::string& sSource) {
  const std::string sSourcePath = sDir + "/" + sName + ".c";
  const std::string sLibrary = sDir + "/lib" + sName + ".so";
  // The source has to be on disk before cc runs; it stays in sDir beside the library.
  WriteFileBytes(sSourcePath, Bytes(sSource.begin(), sSource.end()));
  if (Run("cc -shared -fPIC -o " + Quote(sLibrary) + " " + Quote(sSourcePath)).exitCode != 0) {
    ADD_FAILURE() << "cc could not build " << sLibrary;
    return "";
  }
  return sLibrary;
}

} // namespace trackfuse::test
