#pragma once
// The frame's check: CRC-32 (the zlib one) over its PCM as the WAV holds it,
// shifted right by one from version 3900 on (the top bit then says the frame
// has a flags word).

#include <cstddef>
#include <cstdint>

namespace trackfuse::ape {

class FrameCrc {
public:
  static uint32_t Of(const uint8_t* pcm, size_t bytes, int version);
  // The plain CRC-32 of the bytes.
  static uint32_t Crc32(const uint8_t* bytes, size_t count);
};

} // namespace trackfuse::ape
