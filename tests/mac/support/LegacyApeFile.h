#pragma once
// Whole APE files of the versions before 3990 for the suites, made of
// LegacyFrameEncoder's frames: the single old header before 3980 (its seek
// table, and before 3810 its table of first bits), descriptor and header
// from 3980 on. The production writer stays a 3990 one.

#include <cstdint>
#include <vector>

#include "platform/mac/codec/FrameCodec.h"

namespace trackfuse::ape::test {

struct LegacyFileShape {
  StreamParams params;
  uint32_t sampleRate = 44100;
};

// The blocks per frame the header implies (before 3980) or states.
uint32_t LegacyBlocksPerFrame(const StreamParams& params);

// The file of pcm (whole blocks, as a WAV holds them); empty when a frame
// cannot be coded.
std::vector<uint8_t> MakeLegacyApeFile(const LegacyFileShape& shape,
                                       const std::vector<uint8_t>& pcm);

} // namespace trackfuse::ape::test
