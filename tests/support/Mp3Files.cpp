/*
 * Walks an MP3 file by computing each frame's length from its header, and collects the complaints
 * of mp3val about the same kind of file. ScanMp3Frames sets the bounds by leaving out the tags at
 * both ends, then steps from frame to frame with ParseMpegHeader until a header does not parse or
 * a frame would run past the end. The first frame also supplies the sample rate and any Xing or
 * Info header. ParseMpegHeader reads four bytes without a length, so its caller must check that
 * they exist.
 */
#include "tests/support/Mp3Files.h"

#include <algorithm>
#include <sstream>

#include "platform/common/Endian.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {

namespace {

struct MpegHeader {
  uint32_t nBitrate = 0; // kbit/s
  uint32_t nSampleRate = 0;
  uint32_t nSamplesPerFrame = 0;
  size_t cbFrame = 0;
  size_t cbSideInfo = 0;
  bool bCrc = false;
};

// A layer III frame header, or nothing.
bool ParseMpegHeader(const uint8_t* p, MpegHeader& h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
  const int layer = (p[1] >> 1) & 3;   // 1: III
  if (version == 1 || layer != 1) return false;
  const int iBitrate = p[2] >> 4, iRate = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
  // Bitrate index 0 is free format, which gives no frame length to step by; 15 and rate index 3
  // are not valid values.
  if (iBitrate == 0 || iBitrate == 15 || iRate == 3) return false;
  static constexpr uint32_t kMpeg1[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                        112, 128, 160, 192, 224, 256, 320};
  static constexpr uint32_t kMpeg2[] = {0,  8,  16, 24,  32,  40,  48, 56,
                                        64, 80, 96, 112, 128, 144, 160};
  static constexpr uint32_t kRates[] = {44100, 48000, 32000};
  const bool bMpeg1 = version == 3;
  h.nBitrate = bMpeg1 ? kMpeg1[iBitrate] : kMpeg2[iBitrate];
  h.nSampleRate = kRates[iRate] / (version == 3 ? 1 : version == 2 ? 2 : 4);
  h.nSamplesPerFrame = bMpeg1 ? 1152 : 576;
  // Integer division drops the fraction, and the padding bit adds a byte: at 128 kbit/s and 44100
  // Hz, 144 * 128000 / 44100 gives 417, or 418 with padding.
  h.cbFrame = (bMpeg1 ? 144 : 72) * h.nBitrate * 1000 / h.nSampleRate + padding;
  const bool bMono = (p[3] >> 6) == 3;
  h.cbSideInfo = bMpeg1 ? (bMono ? 17 : 32) : (bMono ? 9 : 17);
  // The protection bit works in reverse: clear means a CRC follows the header.
  h.bCrc = !(p[1] & 1);
  return true;
}

} // namespace

Mp3Frames ScanMp3Frames(const std::string& sPath) {
  const Bytes file = ReadFileBytes(sPath);
  Mp3Frames scan;
  size_t pos = 0;
  if (file.size() >= 10 && std::equal(file.begin(), file.begin() + 3, "ID3")) {
    // The size has seven bits to a byte and leaves out the ten-byte tag header. Size bytes 0, 0,
    // 2, 1 give 2 * 128 + 1 = 257, so the frames start at 267.
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i)
      size = (size << 7) | (file[i] & 0x7F);
    pos = 10 + size;
  }
  size_t end = file.size();
  if (end >= 128 && std::equal(file.end() - 128, file.end() - 125, "TAG")) end -= 128;
  scan.lFirstFrame = pos;
  MpegHeader h;
  // The order matters: four bytes must be there before the header is parsed, and cbFrame is valid
  // only once it has parsed.
  while (pos + 4 <= end && ParseMpegHeader(&file[pos], h) && pos + h.cbFrame <= end) {
    if (scan.nFrames == 0) {
      scan.nSampleRate = h.nSampleRate;
      scan.nSamplesPerFrame = h.nSamplesPerFrame;
      // LAME puts the header right after the side information even when a
      // CRC follows the frame header, and mp3val reads it there.
      for (size_t cbCrc : {size_t{0}, size_t{h.bCrc ? 2u : 0u}}) {
        const size_t lTag = pos + 4 + cbCrc + h.cbSideInfo;
        // Twelve bytes hold the id, the flags and the frame count. Once a header is found the
        // second offset is not tried.
        if (lTag + 12 > end || !scan.headerTag.empty()) continue;
        const std::string id(file.begin() + static_cast<long>(lTag),
                             file.begin() + static_cast<long>(lTag + 4));
        if (id == "Xing" || id == "Info") {
          scan.headerTag = id;
          // The lowest flag bit tells whether a frame count is there; without it nHeaderFrames
          // stays 0.
          if (file[lTag + 7] & 1) scan.nHeaderFrames = endian::GetBE32(&file[lTag + 8]);
        }
      }
    }
    scan.bitrates.push_back(h.nBitrate);
    ++scan.nFrames;
    pos += h.cbFrame;
  }
  scan.cbAudio = pos - scan.lFirstFrame;
  return scan;
}

std::string Mp3valProblems(const std::string& sPath) {
  CommandResult r = Run("mp3val " + Quote(sPath) + " 2>&1");
  std::istringstream in(r.stdoutText);
  std::string line, problems;
  while (std::getline(in, line))
    if (line.find("WARNING") != std::string::npos || line.find("ERROR") != std::string::npos)
      problems += line + "\n";
  // Keeps a run that failed without a WARNING or ERROR line from looking like an empty, clean
  // result.
  if (r.exitCode != 0) problems += "mp3val exited " + std::to_string(r.exitCode) + "\n";
  return problems;
}

} // namespace trackfuse::test
