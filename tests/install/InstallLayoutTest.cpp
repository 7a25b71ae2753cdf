// What cmake --install puts where, and that it stands on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/install/InstalledPrefix.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

namespace fs = std::filesystem;

// The run-time search paths (RUNPATH and RPATH entries) an ELF file names.
std::vector<std::string> SearchPathsOf(const std::string& sFile) {
  // Reads the dynamic section through readelf and splits each entry it finds at the colons, so a
  // file with no such entry gives an empty list.
  std::vector<std::string> paths;
  // Group 1 is the kind of entry and group 2 the text in brackets. A line ending "(RUNPATH)
  // Library runpath: [$ORIGIN/../lib:/opt/x]" gives "$ORIGIN/../lib:/opt/x", which becomes two
  // paths.
  static const std::regex entry(R"(\((RUNPATH|RPATH)\).*\[(.*)\])");
  for (const std::string& line : Lines(RunOrFail("readelf -d " + Quote(sFile)))) {
    std::smatch m;
    if (!std::regex_search(line, m, entry)) continue;
    std::istringstream list(m[2].str());
    for (std::string path; std::getline(list, path, ':');)
      paths.push_back(path);
  }
  return paths;
}

// The name in the file's SONAME entry, or an empty string when it has none, which then fails the
// comparison with the expected name.
std::string SonameOf(const std::string& sFile) {
  static const std::regex entry(R"(\(SONAME\).*\[(.*)\])");
  for (const std::string& line : Lines(RunOrFail("readelf -d " + Quote(sFile)))) {
    std::smatch m;
    if (std::regex_search(line, m, entry)) return m[1].str();
  }
  return {};
}

// The size is tested first, so an empty or very short file is simply not ELF and no byte past its
// end is read.
bool IsElf(const fs::path& file) {
  Bytes head = ReadFileBytes(file.string());
  return head.size() >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

TEST(Install, PutsTheLibraryItsHeadersTheProgramAndTheirDescriptionsInTheUsualPlaces) {
  InstalledPrefix prefix;
  const std::string sVersion = InstallSettings::kVersion;
  // The part before the first dot, so "2.1.0" gives "2"; a version without a dot is taken whole.
  const std::string sMajor = sVersion.substr(0, sVersion.find('.'));

  // Every public header, as it is in the source tree.
  fs::path sourceHeaders = fs::path(InstallSettings::kSourceDir) / "include/trackfuse";
  // The iterator does not descend into subfolders, so what is compared is the headers directly in
  // this folder.
  for (const auto& header : fs::directory_iterator(sourceHeaders)) {
    std::string sInstalled =
        prefix.IncludeDir() + "/trackfuse/" + header.path().filename().string();
    EXPECT_EQ(ReadFileBytes(sInstalled), ReadFileBytes(header.path().string())) << sInstalled;
  }

  // The library under its soname, with the link-time name pointing at it.
  const std::string sLib = prefix.LibDir() + "/libtrackfuse.so";
  const std::string sSoname = "libtrackfuse.so." + sMajor;
  // read_symlink returns the text stored in the link, not the file it leads to. The links must
  // therefore hold bare file names, which still work when the prefix moves; an absolute target
  // would fail here.
  EXPECT_EQ(fs::read_symlink(sLib), sSoname);
  EXPECT_EQ(fs::read_symlink(prefix.LibDir() + "/" + sSoname), "libtrackfuse.so." + sVersion);
  // symlink_status does not follow links, so the chain has to end here in a real file and not in
  // one more link.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sLib + "." + sVersion)));
  EXPECT_EQ(SonameOf(sLib), sSoname);

  // The stand-ins beside it, where the component looks for them first.
  for (const std::string& sName : InstallSettings::StandIns())
    EXPECT_TRUE(fs::is_regular_file(prefix.LibDir() + "/libtrackfuse-" + sName + ".so")) << sName;

  EXPECT_TRUE(fs::is_regular_file(prefix.BinDir() + "/trackfuse"));
  EXPECT_TRUE(fs::is_regular_file(prefix.ManDir() + "/man1/trackfuse.1"));
  if (InstallSettings::kHasExample) {
    EXPECT_TRUE(fs::is_regular_file(prefix.BinDir() + "/Trackfuse_Example"));
    EXPECT_TRUE(fs::is_regular_file(prefix.DataDir() + "/applications/Trackfuse_Example.desktop"));
  }
  EXPECT_TRUE(fs::is_regular_file(prefix.LibDir() + "/pkgconfig/trackfuse.pc"));
  for (const char* szFile : {"TrackfuseConfig.cmake", "TrackfuseConfigVersion.cmake"})
    EXPECT_TRUE(fs::is_regular_file(prefix.LibDir() + "/cmake/Trackfuse/" + szFile)) << szFile;
}

TEST(Install, NothingInstalledReachesBackIntoTheBuildOrSourceTree) {
  InstalledPrefix prefix;
  const std::string sBuild = fs::canonical(InstallSettings::kBuildDir).string();
  const std::string sSource = fs::canonical(InstallSettings::kSourceDir).string();

  for (const auto& entry : fs::recursive_directory_iterator(prefix.Path())) {
    // is_regular_file follows links, so links need the second test. What a link inside the prefix
    // points at is visited under its own name.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    const std::string sFile = entry.path().string();
    // ELF files are judged by their search paths alone, and one with no search path passes.
    // Everything else is searched as raw bytes for either tree's path.
    if (IsElf(entry.path())) {
      // Only paths relative to the file itself, so the prefix can be anywhere.
      for (const std::string& sPath : SearchPathsOf(sFile))
        EXPECT_EQ(sPath.rfind("$ORIGIN", 0), 0u) << sFile << " searches " << sPath;
    } else {
      Bytes bytes = ReadFileBytes(sFile);
      std::string sText(bytes.begin(), bytes.end());
      EXPECT_EQ(sText.find(sBuild), std::string::npos) << sFile << " names the build tree";
      EXPECT_EQ(sText.find(sSource), std::string::npos) << sFile << " names the source tree";
    }
  }

  // The programs load the installed library, with no library path set.
  std::vector<std::string> programs{prefix.BinDir() + "/trackfuse"};
  if (InstallSettings::kHasExample) programs.push_back(prefix.BinDir() + "/Trackfuse_Example");
  for (const std::string& sProgram : programs) {
    // With LD_LIBRARY_PATH removed, what ldd resolves depends on the program's own search path and
    // the system's, not on the shell that runs the tests.
    std::string sLoaded = RunOrFail("env -u LD_LIBRARY_PATH ldd " + Quote(sProgram));
    static const std::regex libtrackfuse(R"(libtrackfuse\.so\S* => (\S+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sLoaded, m, libtrackfuse)) << sProgram << "\n" << sLoaded;
    // Both sides are made canonical because a path found through $ORIGIN can contain ".." and the
    // prefix itself may lie behind a link.
    EXPECT_EQ(fs::canonical(m[1].str()).parent_path(), fs::canonical(prefix.LibDir()));
  }
  EXPECT_EQ(RunOrFail("env -u LD_LIBRARY_PATH " + Quote(programs[0]) + " --version"),
            std::string("trackfuse ") + InstallSettings::kVersion + "\n");
  // The window comes up from the prefix and finds the component there.
  if (InstallSettings::kHasExample) {
    // The offscreen platform lets Qt start without a display, so this also runs on a machine with
    // no desktop.
    std::string sListed = RunOrFail("env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "
                                    "TRACKFUSE_EXAMPLE_LIST_WIDGETS=1 " +
                                    Quote(programs[1]));
    EXPECT_EQ(sListed.substr(0, sListed.find('\n')), "frmMain\tTrackfuse Example");
    EXPECT_NE(sListed.find("cboWMACodecs\tWindows Media Audio 2\n"), std::string::npos)
        << "the stand-ins were not found beside the library:\n"
        << sListed;
  }
}

// "-o, --output OUT" for every option line of a --help text.
std::vector<std::string> OptionHeadsOf(const std::string& sHelp) {
  // Lines that do not look like an option are skipped, so usage and description text adds nothing
  // to the list.
  std::vector<std::string> heads;
  // The two spaces at the end mark where the head stops: "  -o, --output OUT  Write here" gives
  // "-o, --output OUT", and "      --quiet  No messages" gives "--quiet". An option with no text
  // on its own line is not matched.
  static const std::regex option(R"(^ +((-\w, )?--\S+( \S+)?)  )");
  for (const std::string& line : Lines(sHelp)) {
    std::smatch m;
    if (std::regex_search(line, m, option)) heads.push_back(m[1].str());
  }
  return heads;
}

TEST(Install, TheManualPageFormatsCleanlyAndListsWhatHelpLists) {
  InstalledPrefix prefix;
  const std::string sProgram = Quote(prefix.BinDir() + "/trackfuse");
  // Plain ASCII without overstriking; warnings (-ww) go to a file.
  TempDir scratch;
  const std::string sWarnings = scratch.File("warnings");
  std::string sPage =
      RunOrFail("groff -man -Tascii -P-cbou -ww " + Quote(prefix.ManDir() + "/man1/trackfuse.1") +
                " 2>" + Quote(sWarnings));
  // groff can warn and still succeed, so the warnings file has to be empty as well.
  Bytes warnings = ReadFileBytes(sWarnings);
  EXPECT_TRUE(warnings.empty()) << std::string(warnings.begin(), warnings.end());

  // A short tag shares its line with the text after it.
  std::vector<std::string> pageLines = Lines(sPage);
  auto hasTag = [&](const std::string& sHead) {
    return std::any_of(pageLines.begin(), pageLines.end(), [&](const std::string& line) {
      // On a blank line find_first_not_of gives npos, and substr would throw for it. Capping it at
      // the line's size gives an empty string instead.
      std::string sTrimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
      // The space after the head keeps "--output" from being satisfied by a line that starts with
      // "--output-dir".
      return sTrimmed == sHead || sTrimmed.starts_with(sHead + " ");
    });
  };
  for (const char* szCommand : {"join", "info", "codecs"}) {
    std::vector<std::string> heads =
        OptionHeadsOf(RunOrFail(sProgram + " " + szCommand + " --help"));
    // Without this, help text that the pattern no longer matches would give an empty list, and the
    // loop below would pass without checking anything.
    EXPECT_GE(heads.size(), 2u) << szCommand;
    for (const std::string& sHead : heads)
      EXPECT_TRUE(hasTag(sHead)) << szCommand << ": " << sHead << " is not in the manual page";
  }
  EXPECT_NE(sPage.find(std::string("trackfuse ") + InstallSettings::kVersion), std::string::npos);
}

} // namespace
} // namespace trackfuse::test
