#pragma once
// The MPEG-1/2/2.5 Layer III frames of an MP3 file as they lie on disk:
// walked from the start of the file up to the first bytes that are not a
// whole frame. An encoder whose writes stopped part way learns from it where
// the audio that can be decoded ends, and what its header frame must count.

#include <cstdint>
#include <optional>
#include <vector>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

struct Mp3FrameHeader {
  static constexpr size_t kSize = 4;

  // The header at p (kSize bytes); none when they are not a Layer III
  // frame header of a known bit rate.
  static std::optional<Mp3FrameHeader> Parse(const uint8_t* p);

  bool bMpeg1 = true;
  bool bMono = false;
  uint32_t nSampleRate = 0;
  uint32_t cbFrame = 0;
  uint32_t nSamplesPerFrame = 0;
  // Where a Xing/Info header frame's tag starts: after the header and the
  // side information.
  size_t TagOffset() const;
};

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
