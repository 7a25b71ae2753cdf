// The libraries under the component print nothing on the host's stderr:
// damaged inputs make FFmpeg and libvorbisfile complain, and what reaches
// stderr is our own lines only, unless TRACKFUSE_LIBRARY_LOG asks for theirs.

#include <gtest/gtest.h>

#include <random>

#include "tests/cli/CliRun.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// Overwrites the middle third of a file with noise (a fixed seed).
void Damage(const std::string& sPath) {
  Bytes bytes = ReadFileBytes(sPath);
  std::mt19937 noise(7);
  for (size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i)
    bytes[i] = static_cast<uint8_t>(noise());
  WriteFileBytes(sPath, bytes);
}

std::vector<std::string> ForeignLines(const std::string& sStderr) {
  std::vector<std::string> foreign;
  for (const std::string& line : Lines(sStderr))
    if (!line.empty() && line.rfind("trackfuse: ", 0) != 0) foreign.push_back(line);
  return foreign;
}

TEST(LibraryLog, DamagedMp3WmaAndOggLeaveOnlyOurLinesOnStderr) {
  for (const char* tool : {"sox", "lame", "ffmpeg", "oggenc"})
    ASSERT_TRUE(HaveTool(tool)) << tool;
  TempDir dir;
  const std::string wav = dir.File("good.wav");
  MakeTone(wav, 44100, 2, 16, 2, 440);
  const std::string mp3 = dir.File("bad.mp3"), wma = dir.File("bad.wma"), ogg = dir.File("bad.ogg");
  RunOrFail("lame --quiet " + QuoteAll({wav, mp3}));
  RunOrFail("ffmpeg -v error -nostdin -i " + QuoteAll({wav}) + " -c:a wmav2 " + QuoteAll({wma}));
  RunOrFail("oggenc -Q " + QuoteAll({wav}) + " -o " + QuoteAll({ogg}));
  for (const std::string& sPath : {mp3, wma, ogg})
    Damage(sPath);
  // Nothing but noise under a name FFmpeg probes.
  const std::string junk = dir.File("junk.mp3");
  WriteFileBytes(junk, Bytes(4096, 0x5A));

  const std::string join =
      "join -q -o " + QuoteAll({dir.File("out.wav"), wav, mp3, wma, ogg, junk, wav});
  const std::string info = "info " + QuoteAll({mp3, wma, ogg, junk});
  for (const std::string& sArgs : {join, info}) {
    SCOPED_TRACE(sArgs);
    const CliResult quiet = RunCli(sArgs);
    EXPECT_EQ(ForeignLines(quiet.stderrText), std::vector<std::string>{}) << quiet.stderrText;
    // The damage is real: asked for, the libraries do have things to say.
    const CliResult told = RunCli(sArgs, "TRACKFUSE_LIBRARY_LOG=1");
    EXPECT_FALSE(ForeignLines(told.stderrText).empty());
    EXPECT_EQ(told.exitCode, quiet.exitCode);
  }
}

} // namespace
} // namespace trackfuse::test
