#pragma once
// The frame's check: CRC-32 (the zlib one) over its PCM as the WAV holds it,
// shifted right by one from version 3900 on (the top bit then says the frame
// has a flags word). Before 3900 the stored word is the CRC itself, its top
// bit taken for the flags word after 3820.

#include <cstddef>
#include <cstdint>

namespace trackfuse::ape {

class FrameCrc {
public:
  static uint32_t Of(const uint8_t* pcm, size_t bytes, int version);
  // Whether a frame's stored check (the flags bit removed) fits its PCM.
  // Before 3900 its low 31 bits decide, and a CRC shifted as from 3900 on
  // passes too: what the encoders of those versions stored is not pinned
  // down well enough to refuse either.
  static bool Matches(uint32_t stored, const uint8_t* pcm, size_t bytes, int version);
  // The plain CRC-32 of the bytes.
  static uint32_t Crc32(const uint8_t* bytes, size_t count);
};

} // namespace trackfuse::ape
