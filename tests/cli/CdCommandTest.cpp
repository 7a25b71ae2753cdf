// `trackfuse cd` and `join --cd-image` on a CUE/BIN image of sox-made audio:
// the drives it lists, the track files it writes, and a join of them that
// gives back the image's sectors.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/cli/CliRun.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// One sector of CD audio: 588 stereo samples of 4 bytes.
constexpr size_t kSectorBytes = 2352;

class CdCommand : public ::testing::Test {
protected:
  // Three tracks of 301, 150 and 77 sectors (not multiples of four) in one BIN.
  void SetUp() override {
    Bytes bin;
    for (const auto& [nSectors, hz] : {std::pair{301, 440}, {150, 660}, {77, 880}}) {
      // The same scratch file is overwritten for each track. Its bytes are kept in memory, in
      // tracks and in bin.
      const std::string raw = dir.File("t.raw");
      // The length is given in samples, not seconds, so that it ends exactly on a sector: 301 *
      // 588 = 176988 samples are 707952 bytes, or 301 * 2352.
      RunOrFail("sox -q -r 44100 -c 2 -n -r 44100 -c 2 -b 16 -e signed -L -t raw " + Quote(raw) +
                " synth " + std::to_string(nSectors * 588) + "s sine " + std::to_string(hz) +
                " gain -6");
      const Bytes track = ReadFileBytes(raw);
      ASSERT_EQ(track.size(), nSectors * kSectorBytes);
      tracks.push_back(track);
      bin.insert(bin.end(), track.begin(), track.end());
    }
    WriteFileBytes(dir.File("disc.bin"), bin);
    // The start times are the sums of the sectors before them: 301 = 4 * 75 + 1 is 00:04:01, and
    // 301 + 150 = 451 = 6 * 75 + 1 is 00:06:01. Changing a track length above means changing these
    // too. Track 2 has both indexes at one place, so it has no pregap.
    std::ofstream(cue) << "REM GENRE Test\nPERFORMER \"Trackfuse\"\nTITLE \"Three tones\"\n"
                          "FILE \"disc.bin\" BINARY\n"
                          "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    INDEX 00 00:04:01\n    INDEX 01 00:04:01\n"
                          "  TRACK 03 AUDIO\n    INDEX 01 00:06:01\n";
  }

  // Must stay above cue, whose initializer calls dir.File; members are set up in the order they
  // are declared.
  TempDir dir;
  std::string cue = dir.File("disc.cue");
  std::vector<Bytes> tracks;
};

// Lengths are shown as minutes, seconds and frames of 1/75 second: 77 sectors are one second and
// two frames, 0:01.02.
TEST_F(CdCommand, ListsTheImageAsADriveWithItsTracks) {
  const CliResult r = RunCli("cd drives --image " + Quote(cue));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_NE(r.stdoutText.find(cue), std::string::npos) << r.stdoutText;
  for (const char* szTrack :
       {" 1: 0:04.01 (301 sectors)", " 2: 0:02.00 (150 sectors)", " 3: 0:01.02 (77 sectors)"})
    EXPECT_NE(r.stdoutText.find(szTrack), std::string::npos) << szTrack << "\n" << r.stdoutText;
}

// Goes the whole way round: the image gives track files, the track files give a WAV, and its data
// must equal the sectors the BIN was made of.
TEST_F(CdCommand, TrackFilesOfTheImageJoinToItsSectors) {
  const std::string folder = dir.File("tracks");
  RunOrFail("mkdir " + Quote(folder));
  CliResult r = RunCli("cd tracks --image " + QuoteAll({cue, folder}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Lines(r.stdoutText).size(), 3u) << r.stdoutText;
  for (const char* szName : {"Track01.cda", "Track02.cda", "Track03.cda"})
    EXPECT_EQ(FileSizeOf(folder + "/" + szName), 44) << szName;

  const std::string out = dir.File("out.wav");
  // A track file holds only the place of a track and the serial of its disc, no audio. The join
  // therefore needs the image again to read the sectors from.
  r = RunCli(
      "join -q --cd-image " + Quote(cue) + " -o " +
      QuoteAll({out, folder + "/Track01.cda", folder + "/Track02.cda", folder + "/Track03.cda"}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  // Compared inside EXPECT_TRUE, so a mismatch does not print more than a megabyte of bytes.
  EXPECT_TRUE(WavDataChunk(out) == Concat({tracks[0], tracks[1], tracks[2]}));
  const ProbedStream probed = Ffprobe(out);
  EXPECT_EQ(probed.sampleRate, 44100u);
  EXPECT_EQ(probed.channels, 2);
}

// The image is served only while the command that names it runs. The join here gets no --cd-image,
// so the disc the files speak of is in no drive.
TEST_F(CdCommand, TrackFilesWhoseDiscIsInNoDriveAreRefusedBeforeTheJoin) {
  const std::string folder = dir.File("tracks"), out = dir.File("out.wav");
  RunOrFail("mkdir " + Quote(folder));
  ASSERT_EQ(RunCli("cd tracks --image " + QuoteAll({cue, folder})).exitCode, 0);
  const std::string track = folder + "/Track02.cda";
  const CliResult r = RunCli("join -q -o " + QuoteAll({out, folder + "/Track01.cda", track}));
  EXPECT_EQ(r.exitCode, 1);
  const std::string sWhy = " (a track of a disc that is in no drive; serve its disc image with "
                           "--cd-image CUE)\n";
  // The whole error output is compared: both files are reported, in the order given, and nothing
  // else is said.
  EXPECT_EQ(r.stderrText, "trackfuse: error 1: Can't open source file: " + folder + "/Track01.cda" +
                              sWhy + "trackfuse: error 1: Can't open source file: " + track + sWhy);
  EXPECT_FALSE(PathExists(out));
}

// Faults in the command line end with 2, while a well-formed request that cannot be carried out
// ends with 1.
TEST_F(CdCommand, BadRequestsAreRefused) {
  const std::pair<const char*, int> cases[] = {
      {"cd", 2},
      {"cd spin", 2},
      {"cd tracks /tmp", 2},
      {"cd drives --drive D", 2},
      {"cd tracks --drive 1 /tmp", 2},
  };
  for (const auto& [szArgs, iExit] : cases) {
    SCOPED_TRACE(szArgs);
    EXPECT_EQ(RunCli(szArgs).exitCode, iExit);
  }
  // An image that cannot be served is the command's failure.
  WriteFileBytes(dir.File("bad.cue"), Bytes{'x'});
  const CliResult r = RunCli("cd drives --image " + Quote(dir.File("bad.cue")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.stderrText.find("bad.cue"), std::string::npos) << r.stderrText;
}

} // namespace
} // namespace trackfuse::test
