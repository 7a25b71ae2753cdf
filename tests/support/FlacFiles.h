#pragma once
// FLAC files for the suites, read back by the reference tools: flac checks
// and decodes them, metaflac lists their STREAMINFO and seek table, and
// mutagen reads their Vorbis comments.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// `flac -t` passed without a word; for a file whose MD5 is not known,
// with flac's one warning that it cannot check it.
enum class FlacMd5 { kKnown, kUnset };
bool FlacTestPasses(const std::string& sPath, FlacMd5 md5 = FlacMd5::kKnown);
// Its samples as `flac -d` gives them: little-endian signed, in the file's width.
Bytes FlacDecodeRaw(const std::string& sPath);

struct FlacStreamInfo {
  uint32_t nSampleRate = 0;
  uint32_t nChannels = 0;
  uint32_t nBitsPerSample = 0;
  uint64_t nTotalSamples = 0;
  uint32_t cbMinFrame = 0;
  uint32_t cbMaxFrame = 0;
  std::string sMd5; // 32 hex digits; all zeros: not known
};
FlacStreamInfo ReadFlacStreamInfo(const std::string& sPath);

struct FlacSeekPointLine {
  uint64_t nSample = 0;
  uint64_t cbOffset = 0;
  uint32_t nFrameSamples = 0;
};
// The seek table's points as metaflac lists them, placeholders left out;
// bPresent false when the file has none.
struct FlacSeekTable {
  bool bPresent = false;
  std::vector<FlacSeekPointLine> points;
};
FlacSeekTable ReadFlacSeekTable(const std::string& sPath);

// The file's frames: all that follows its last metadata block.
Bytes FlacAudioFrames(const std::string& sPath);

// The Vorbis comments as mutagen reads them, names upper-cased (a name
// given twice keeps the first).
std::map<std::string, std::string> MutagenFlacTags(const std::string& sPath);

} // namespace trackfuse::test
