#pragma once
// The MPEG-1/2/2.5 Layer III frames of an MP3 file as they lie on disk:
// walked from the start of the file up to the first bytes that are not a
// whole frame. An encoder whose writes stopped part way learns from it where
// the audio that can be decoded ends, and what its header frame must count.

#include <cstdint>
#include <vector>

#include "Control/stream/mdlFunctions.h"
#include "platform/blocks/Mp3FrameHeader.h"

namespace trackfuse {

struct Mp3FrameRun {
  std::vector<int64_t> frameOffsets;
  // End of the last whole frame; 0 when there is none.
  int64_t cbEnd = 0;
  uint32_t nSampleRate = 0;
  uint32_t nSamplesPerFrame = 0;
  // LAME's CRC-16 of every frame after the first (the music the header
  // frame describes).
  uint16_t musicCrc = 0;
};

// Walks the file's frames from offset 0; its read position is left anywhere.
Mp3FrameRun WalkMp3Frames(FileRecord& file);

// The CRC-16 LAME puts into its tag (polynomial 0x8005, reflected, from 0).
uint16_t LameCrc16(const uint8_t* p, size_t cb, uint16_t crc = 0);

} // namespace trackfuse
