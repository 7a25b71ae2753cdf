#pragma once
// What an APE file's headers say about its stream, and where each frame is.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/mac/codec/FrameCodec.h"
#include "platform/mac/file/ApeFormat.h"

namespace trackfuse::ape {

struct ApeFrameEntry {
  uint64_t position = 0; // file offset of its first byte
  uint64_t bytes = 0;    // up to the next frame (the last: to the end of the frame data)
  uint32_t blocks = 0;
  // Versions before 3810: bits of its first byte that still belong to the
  // frame before.
  uint8_t bitOffset = 0;
};

struct ApeStreamInfo {
  // From this version on every frame has a CRC; before it the header's
  // CRC flag says so.
  static constexpr int kFirstAlwaysCrcVersion = 3900;

  int version = 0;
  int compressionLevel = 0;
  uint16_t formatFlags = 0;
  uint32_t channels = 0;
  uint32_t bitsPerSample = 0;
  uint32_t sampleRate = 0;
  uint32_t blocksPerFrame = 0;
  uint32_t finalFrameBlocks = 0;
  uint32_t totalFrames = 0;

  uint64_t startPosition = 0; // of "MAC ", after any leading ID3v2 tag
  uint32_t descriptorBytes = 0;
  uint32_t headerBytes = 0;
  uint64_t seekTablePosition = 0;
  uint64_t seekTableBytes = 0;
  uint64_t wavHeaderPosition = 0;
  uint32_t wavHeaderBytes = 0;
  uint32_t wavTerminatingBytes = 0;
  uint64_t firstFramePosition = 0;
  uint64_t frameDataBytes = 0; // from the first frame to the end of the last
  bool hasMd5 = false;         // only the descriptor carries one
  std::array<uint8_t, 16> md5{};

  uint32_t BlockAlign() const { return channels * bitsPerSample / 8; }
  uint64_t TotalBlocks() const {
    return totalFrames == 0 ? 0 : uint64_t(totalFrames - 1) * blocksPerFrame + finalFrameBlocks;
  }
  StreamParams Params() const {
    StreamParams p;
    p.version = version;
    p.compressionLevel = compressionLevel;
    p.channels = static_cast<int>(channels);
    p.bitsPerSample = static_cast<int>(bitsPerSample);
    p.checksFrameCrc = version >= kFirstAlwaysCrcVersion || (formatFlags & format::kFlagCrc) != 0;
    return p;
  }
};

struct ApeLayout {
  ApeStreamInfo info;
  std::vector<ApeFrameEntry> frames;
};

} // namespace trackfuse::ape
