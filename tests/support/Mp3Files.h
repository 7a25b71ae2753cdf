#pragma once
// MP3 files for the suites: their frames walked with a little parser of our
// own, and mp3val as an oracle.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trackfuse::test {

// The MPEG audio frames of an MP3 file, walked with an independent little
// parser: after an ID3v2 tag, up to an ID3v1 tag or the first bytes that are
// not a frame.
struct Mp3Frames {
  size_t lFirstFrame = 0;     // offset of the first frame
  size_t cbAudio = 0;         // bytes of the frames walked
  size_t nFrames = 0;         // frames walked, a VBR header frame included
  std::string headerTag;      // "Xing" or "Info" when the first frame is one, else empty
  uint32_t nHeaderFrames = 0; // the frame count that header gives
  uint32_t nSampleRate = 0;
  uint32_t nSamplesPerFrame = 0;
  std::vector<uint32_t> bitrates; // kbit/s of every frame
};
Mp3Frames ScanMp3Frames(const std::string& sPath);

// What mp3val says of an MP3 file: its WARNING and ERROR lines, empty when clean.
std::string Mp3valProblems(const std::string& sPath);

} // namespace trackfuse::test
