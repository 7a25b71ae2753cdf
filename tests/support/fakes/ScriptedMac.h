#pragma once
// A Monkey's Audio library that plays a script: what its decompressor
// reports and delivers, what its compressor answers, and a record of what
// its user asked. The decoder's and encoder's edge cases, without a codec.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/acm/mmreg.h"

namespace trackfuse::test {

struct MacScript {
  // Decompressor: Create gives none when createFails.
  bool createFails = false;
  int sampleRate = 44100, channels = 2, bitsPerSample = 16;
  int averageKbps = 700, lengthMs = 1000, totalBlocks = 44100;
  int currentMs = 0;
  // GetData delivers up to this many blocks in all, then 0.
  int blocksLeft = 0;

  // Compressor: results of its calls, and the errno each leaves when it
  // fails. Start writes startBytes to the destination when it succeeds, as
  // a codec starts its file; the file's length is then reported as
  // fileBytes.
  int createError = 0, startResult = 0, addDataResult = 0, finishResult = 0;
  int startErrno = 0, addDataErrno = 0, finishErrno = 0;
  std::string startBytes = "MAC data";
  int64_t fileBytes = 8;

  // What the user did.
  int decompressCreates = 0, decompressDestroys = 0;
  std::vector<int> blocksAsked{};
  std::vector<int> seeks{};
  std::string startedPath{};
  WAVEFORMATEX startedFormat{};
  int startedLevel = -1, startedMaxAudioBytes = 0, startedHeaderBytes = 0;
  bool startedWithHeaderData = false;
  std::vector<int> addedSizes{};
  int finishes = 0, compressDestroys = 0, fileBytesAsked = 0;
};

} // namespace trackfuse::test

// The library's calls play this script (which outlives them); null: every
// call fails.
extern "C" __attribute__((visibility("default"))) void
SetMacScript(trackfuse::test::MacScript* pScript);
