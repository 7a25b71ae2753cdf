// The README's library example, built against the installed library in the
// two ways the README shows, and run on two WAVs made by sox.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/install/InstalledPrefix.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// The ```cpp block of the README's "The library" section, so that the README
// shows what is tested.
std::string ReadmeLibraryExample() {
  Bytes readme = ReadFileBytes(std::string(InstallSettings::kSourceDir) + "/README.md");
  std::string sText(readme.begin(), readme.end());
  size_t section = sText.find("\n## The library\n");
  size_t begin = sText.find("\n```cpp\n", section);
  size_t end = sText.find("\n```\n", begin + 1);
  if (section == std::string::npos || begin == std::string::npos || end == std::string::npos) {
    ADD_FAILURE() << "README.md has no ```cpp block under \"## The library\"";
    return {};
  }
  begin += std::string("\n```cpp\n").size();
  return sText.substr(begin, end + 1 - begin);
}

std::string TextOf(const std::string& sPath) {
  Bytes bytes = ReadFileBytes(sPath);
  return std::string(bytes.begin(), bytes.end());
}

class ReadmeExample : public ::testing::Test {
protected:
  static constexpr uint32_t kRate = 44100;
  static constexpr uint16_t kChannels = 2;
  static constexpr size_t kBytesPerSecond = kRate * kChannels * 2;

  void SetUp() override {
    std::string sCode = ReadmeLibraryExample();
    WriteFileBytes(Work("example.cpp"), Bytes(sCode.begin(), sCode.end()));
    // The example joins all of a.wav and 5 s from 10 s into b.wav, as 44.1 kHz
    // stereo 16-bit: inputs in that format come out bit for bit.
    SoxTone(Work("a.wav"), kRate, kChannels, 16, 3, "", 440);
    SoxTone(Work("b.wav"), kRate, kChannels, 16, 16, "", 660);
  }

  std::string Work(const std::string& sName) const { return prefix_.WorkDir() + "/" + sName; }

  // Runs the built example in the work folder and checks joined.wav against
  // the inputs as ffmpeg decodes them.
  void ExpectItJoinsTheInputs(const std::string& sProgram) {
    ASSERT_TRUE(std::filesystem::is_regular_file(sProgram)) << sProgram;
    std::string sErrors = Work("stderr");
    CommandResult r = test::Run("cd " + Quote(prefix_.WorkDir()) + " && env -u LD_LIBRARY_PATH " +
                                Quote(sProgram) + " 2>" + Quote(sErrors));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(TextOf(sErrors), "");
    EXPECT_NE(r.stdoutText.find("track 1: "), std::string::npos) << r.stdoutText;
    EXPECT_NE(r.stdoutText.find("track 2: "), std::string::npos) << r.stdoutText;

    Bytes joined = FfmpegDecode(Work("joined.wav"));
    Bytes a = FfmpegDecode(Work("a.wav"));
    Bytes b = FfmpegDecode(Work("b.wav"));
    ASSERT_GE(joined.size(), a.size() + 5 * kBytesPerSecond);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), joined.begin())) << "a.wav is not joined whole";
    // Exactly the 5 s asked for.
    size_t cbWindow = joined.size() - a.size();
    EXPECT_EQ(cbWindow, 5 * kBytesPerSecond);
    size_t cbFrom = 10 * kBytesPerSecond;
    ASSERT_LE(cbFrom + cbWindow, b.size());
    EXPECT_TRUE(std::equal(joined.begin() + static_cast<long>(a.size()), joined.end(),
                           b.begin() + static_cast<long>(cbFrom)))
        << "the window of b.wav does not start 10 s in";
  }

  InstalledPrefix prefix_;
};

TEST_F(ReadmeExample, BuildsWithPkgConfigAndJoins) {
  const std::string sEnv =
      "export PKG_CONFIG_PATH=" + Quote(prefix_.LibDir() + "/pkgconfig") + "; ";
  EXPECT_EQ(RunOrFail(sEnv + "pkg-config --cflags --libs trackfuse"),
            "-I" + prefix_.IncludeDir() + " -L" + prefix_.LibDir() +
                " -ltrackfuse -ltrackfuse-cdrom \n");
  EXPECT_EQ(RunOrFail(sEnv + "pkg-config --modversion trackfuse"),
            std::string(InstallSettings::kVersion) + "\n");

  // As the README builds it; warnings count as failures.
  RunOrFail(sEnv + Quote(InstallSettings::kCxx) + " -std=c++20 -Wall -Wextra -Werror " +
            Quote(Work("example.cpp")) + " -o " + Quote(Work("example")) +
            " $(pkg-config --cflags --libs trackfuse)" +
            " -Wl,-rpath,$(pkg-config --variable=libdir trackfuse) " +
            InstallSettings::kHostLinkFlags);
  ExpectItJoinsTheInputs(Work("example"));
}

TEST_F(ReadmeExample, BuildsWithFindPackageAndJoins) {
  const std::string sHostBuild = Work("host-build");
  RunOrFail(Quote(InstallSettings::kCMake) + " -S " +
            Quote(std::string(InstallSettings::kSourceDir) + "/tests/install/consumer") + " -B " +
            Quote(sHostBuild) + " -G " + Quote(InstallSettings::kCMakeGenerator) +
            " -DCMAKE_PREFIX_PATH=" + Quote(prefix_.Path()) + " -DCMAKE_CXX_COMPILER=" +
            Quote(InstallSettings::kCxx) + " -DEXAMPLE_SOURCE=" + Quote(Work("example.cpp")) +
            " -DCMAKE_EXE_LINKER_FLAGS=" + Quote(InstallSettings::kHostLinkFlags) + " >/dev/null");
  // It found the package in the fresh prefix, not one installed elsewhere.
  EXPECT_NE(TextOf(sHostBuild + "/CMakeCache.txt")
                .find("Trackfuse_DIR:PATH=" + prefix_.LibDir() + "/cmake/Trackfuse\n"),
            std::string::npos);
  RunOrFail(Quote(InstallSettings::kCMake) + " --build " + Quote(sHostBuild) + " >/dev/null");
  ExpectItJoinsTheInputs(sHostBuild + "/example");
}

} // namespace
} // namespace trackfuse::test
