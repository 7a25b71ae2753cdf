#include "tests/install/InstalledPrefix.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace trackfuse::test {

std::vector<std::string> InstallSettings::StandIns() {
  std::vector<std::string> names;
  std::istringstream list(TRACKFUSE_STANDINS);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  return names;
}

// prefix_ is made from dir_, so dir_ must stay declared before it in the class.
InstalledPrefix::InstalledPrefix() : prefix_(dir_.File("prefix")) {
  std::filesystem::create_directory(WorkDir());
  // The log goes to the test's output only when the install fails.
  std::string sLog = dir_.File("install.log");
  CommandResult r =
      Run(Quote(InstallSettings::kCMake) + " --install " + Quote(InstallSettings::kBuildDir) +
          " --prefix " + Quote(prefix_) + " >" + Quote(sLog) + " 2>&1");
  // ADD_FAILURE does not stop the test, which goes on with whatever was installed.
  if (r.exitCode != 0) {
    Bytes log = ReadFileBytes(sLog);
    ADD_FAILURE() << "cmake --install failed:\n" << std::string(log.begin(), log.end());
  }
}

} // namespace trackfuse::test
