#pragma once
// The build installed with `cmake --install` into a fresh prefix, as a user
// installs it; the suites then reach Trackfuse from there only.

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// What the build tells the suite (see tests/install/CMakeLists.txt).
struct InstallSettings {
  static constexpr const char* kBuildDir = TRACKFUSE_BUILD_DIR;
  static constexpr const char* kSourceDir = TRACKFUSE_SOURCE_DIR;
  static constexpr const char* kCMake = TRACKFUSE_CMAKE;
  static constexpr const char* kCMakeGenerator = TRACKFUSE_CMAKE_GENERATOR;
  static constexpr const char* kCxx = TRACKFUSE_CXX;
  // What a host program must link with to load this build's library (the
  // sanitizer runtimes in the sanitizer build); empty otherwise.
  static constexpr const char* kHostLinkFlags = TRACKFUSE_HOST_LINK_FLAGS;
  static constexpr const char* kVersion = TRACKFUSE_PROJECT_VERSION;
  static constexpr const char* kBinDir = TRACKFUSE_INSTALL_BINDIR;
  static constexpr const char* kLibDir = TRACKFUSE_INSTALL_LIBDIR;
  static constexpr const char* kIncludeDir = TRACKFUSE_INSTALL_INCLUDEDIR;
  static constexpr const char* kManDir = TRACKFUSE_INSTALL_MANDIR;
  static constexpr const char* kDataDir = TRACKFUSE_INSTALL_DATADIR;
  // Whether the build has the example window (Qt 6 Widgets was found).
  static constexpr bool kHasExample = TRACKFUSE_HAS_EXAMPLE;
  // The stand-in libraries the build declares, by short name ("mac", ...).
  static std::vector<std::string> StandIns();
};

class InstalledPrefix {
public:
  // Installs; the current test fails when the install does.
  InstalledPrefix();

  const std::string& Path() const { return prefix_; }
  std::string BinDir() const { return prefix_ + "/" + InstallSettings::kBinDir; }
  std::string LibDir() const { return prefix_ + "/" + InstallSettings::kLibDir; }
  std::string IncludeDir() const { return prefix_ + "/" + InstallSettings::kIncludeDir; }
  std::string ManDir() const { return prefix_ + "/" + InstallSettings::kManDir; }
  std::string DataDir() const { return prefix_ + "/" + InstallSettings::kDataDir; }
  // A folder beside the prefix for the test's own files.
  std::string WorkDir() const { return dir_.File("work"); }

private:
  TempDir dir_;
  std::string prefix_;
};

} // namespace trackfuse::test
