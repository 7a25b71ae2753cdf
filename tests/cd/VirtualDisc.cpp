/*
 * Makes a cue/BIN image out of sox tones and keeps it attached to a virtual drive from constructor
 * to destructor. The constructor renders the tracks one by one, appends each to bin_ and adds its
 * cue entry at the running start sector; both files are written before the drive is attached.
 * TrackBytes then cuts expected audio out of bin_, while TrackFiles has the drive write its own.
 * dir_ is a reference, so the TempDir must outlive the object.
 */
#include "tests/cd/VirtualDisc.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include "Control/cd/mdlCD.h"

namespace trackfuse::test {

namespace {

// "MM:SS:FF" of a sector count.
std::string MsfText(int32_t lSectors) {
  // 75 sectors make a second and 4500 a minute: 250 gives 00:03:25.
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", lSectors / 4500, lSectors / 75 % 60,
                lSectors % 75);
  return text;
}

} // namespace

VirtualDisc::VirtualDisc(const TempDir& dir, const std::string& sName,
                         const std::vector<int32_t>& sectors, double hz)
    : dir_(dir), sName_(sName), sectors_(sectors) {
  std::string sCue = "REM GENRE Test\nPERFORMER \"Trackfuse\"\nTITLE \"" + sName + "\"\n";
  sCue += "FILE \"" + sName + ".bin\" BINARY\n";
  int32_t lStart = 0;
  for (size_t i = 0; i < sectors.size(); ++i) {
    const std::string sRaw = dir.File(sName + "_" + std::to_string(i + 1) + ".raw");
    // Exactly that many stereo frames of 16-bit little-endian samples.
    const int32_t nFrames = sectors[i] * kRawSectorBytes / 4;
    // Two sine arguments give the channels different tones, so swapped channels show: track 2 at
    // 440 Hz has 880 and 1320.
    RunOrFail("sox -r 44100 -c 2 -n -b 16 -e signed-integer -L -t raw " + Quote(sRaw) + " synth " +
              std::to_string(nFrames) + "s sine " + std::to_string(hz * (i + 1)) + " sine " +
              std::to_string(hz * (i + 1) * 1.5) + " vol 0.5");
    const Bytes track = ReadFileBytes(sRaw);
    // A track of another length would shift all later audio away from its INDEX time.
    EXPECT_EQ(track.size(), size_t(sectors[i]) * kRawSectorBytes);
    bin_.insert(bin_.end(), track.begin(), track.end());
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n", i + 1);
    sCue += line;
    sCue += "    TITLE \"Tone " + std::to_string(i + 1) + "\"\n";
    sCue += "    INDEX 01 " + MsfText(lStart) + "\n";
    lStart += sectors[i];
  }
  WriteFileBytes(dir.File(sName + ".bin"), bin_);
  WriteFileBytes(dir.File(sName + ".cue"), Bytes(sCue.begin(), sCue.end()));
  const DriveResult result = Drives::AttachImage(dir.File(sName + ".cue"), cLetter_);
  EXPECT_TRUE(result.Ok()) << result.sText;
}

VirtualDisc::~VirtualDisc() {
  if (cLetter_) Drives::DetachImage(cLetter_);
}

Bytes VirtualDisc::TrackBytes(int32_t nTrack) const {
  size_t cbStart = 0;
  // Tracks of 300 and 150 sectors put track 2 at byte 300 * kRawSectorBytes.
  for (int32_t i = 1; i < nTrack; ++i)
    cbStart += size_t(sectors_[size_t(i - 1)]) * kRawSectorBytes;
  return Slice(bin_, cbStart, size_t(sectors_[size_t(nTrack - 1)]) * kRawSectorBytes);
}

std::vector<std::string> VirtualDisc::TrackFiles() const {
  const std::string sFolder = dir_.File(sName_ + "_tracks");
  RunOrFail("mkdir -p " + Quote(sFolder));
  std::vector<std::string> names;
  const DriveResult result = Drives::WriteTrackFiles(cLetter_, sFolder, &names);
  EXPECT_TRUE(result.Ok()) << result.sText;
  std::vector<std::string> paths;
  for (const std::string& name : names)
    paths.push_back(name.find('/') == std::string::npos ? sFolder + "/" + name : name);
  return paths;
}

} // namespace trackfuse::test
