#pragma once
// A media service whose reader plays a script: the outputs and formats it
// offers, the header attributes, the samples, and a record of what its user
// asked. The decoder's edge cases, without files.

#include <cstdint>
#include <vector>

#include "platform/wm/AttributeStore.h"

namespace trackfuse::test {

struct WmReaderScript {
  // Per output, the widths of its PCM formats in order (0: a format that is
  // not PCM).
  std::vector<std::vector<uint16_t>> outputs = {{16}};
  uint32_t nSamplesPerSec = 44100;
  uint16_t nChannels = 2;
  wm::AttributeStore attributes;
  // Bytes of each sample handed out in turn; then the reader runs dry.
  std::vector<uint32_t> sampleSizes;
  // How it runs dry: NS_E_NO_MORE_SAMPLES, or another failure.
  wm::HRESULT endResult = wm::NS_E_NO_MORE_SAMPLES;

  // What the user did.
  int32_t chosenOutput = -1;
  uint16_t chosenBits = 0;
  std::vector<uint64_t> rangeStarts;
  int opens = 0, closes = 0;
};

// Byte i of the samples handed out since the last Open or SetRange.
inline uint8_t ScriptedSampleByte(uint64_t i) { return static_cast<uint8_t>(i * 7 + 1); }

} // namespace trackfuse::test

// The next reader created plays this script (which outlives it).
extern "C" __attribute__((visibility("default"))) void
SetWmReaderScript(trackfuse::test::WmReaderScript* pScript);
