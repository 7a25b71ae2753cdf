/*
 * Looks into encoded files on behalf of the tests, partly by scanning bytes and partly by parsing
 * what ffprobe prints. The byte scan steps over a leading ID3v2 tag first, since its contents
 * could resemble a frame. Everything here returns an empty or zero result when nothing is found.
 */
#include "tests/support/EncodedOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace trackfuse::test {

namespace {

// The length is stored in four 7-bit digits and leaves out the 10-byte header: digits 0, 0, 2, 1
// mean 257, so 267 is returned.
size_t Id3v2Size(const Bytes& file) {
  if (file.size() < 10 || file[0] != 'I' || file[1] != 'D' || file[2] != '3') return 0;
  return 10 + ((size_t(file[6]) << 21) | (size_t(file[7]) << 14) | (size_t(file[8]) << 7) |
               size_t(file[9]));
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

} // namespace

std::string FirstFrameVbrHeader(const std::string& sPath) {
  const Bytes file = ReadFileBytes(sPath);
  size_t at = Id3v2Size(file);
  // A frame starts with eleven set bits: 0xFF, then the top three bits of the next byte.
  while (at + 1 < file.size() && !(file[at] == 0xFF && (file[at + 1] & 0xE0) == 0xE0))
    ++at;
  // The header sits after the side information, within the first 40 bytes.
  const size_t end = std::min(file.size(), at + 64);
  for (size_t i = at + 4; i + 4 <= end; ++i) {
    const std::string id(file.begin() + long(i), file.begin() + long(i) + 4);
    if (id == "Xing" || id == "Info") return id;
  }
  return "";
}

std::map<std::string, std::string> FfprobeTags(const std::string& sPath) {
  // Ogg keeps its comments on the stream, MP3 its ID3 frames on the container.
  const CommandResult r = Run("ffprobe -v error -show_entries format_tags:stream_tags "
                              "-of default=noprint_wrappers=1 " +
                              Quote(sPath));
  EXPECT_EQ(r.exitCode, 0) << "ffprobe could not read " << sPath;
  std::map<std::string, std::string> tags;
  std::istringstream in(r.stdoutText);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (line.rfind("TAG:", 0) != 0 || eq == std::string::npos) continue;
    // Only the first equals sign separates, so a value may contain more. A repeated key keeps its
    // last value.
    tags[Lower(line.substr(4, eq - 4))] = line.substr(eq + 1);
  }
  return tags;
}

long FfprobeBitRate(const std::string& sPath) {
  const std::string sBitRate = FfprobeValue(sPath, "stream=bit_rate");
  // An empty string would make stol throw.
  return sBitRate.empty() ? 0 : std::stol(sBitRate);
}

} // namespace trackfuse::test
