/*
 * Computes a frame's check from its PCM and tests a stored one against it; the version decides
 * whether the CRC-32 is shifted right by one.
 */
#include "platform/mac/codec/FrameCrc.h"

#include <zlib.h>

namespace trackfuse::ape {

namespace {

constexpr int kFirstShiftedVersion = 3900;
constexpr uint32_t kTopBit = 0x80000000u;

} // namespace

uint32_t FrameCrc::Crc32(const uint8_t* bytes, size_t count) {
  // The stream's CRC is zlib's CRC-32 (reflected IEEE, inverted before and after).
  return static_cast<uint32_t>(crc32_z(0, bytes, count));
}

uint32_t FrameCrc::Of(const uint8_t* pcm, size_t bytes, int version) {
  const uint32_t crc = Crc32(pcm, bytes);
  return version >= kFirstShiftedVersion ? crc >> 1 : crc;
}

bool FrameCrc::Matches(uint32_t stored, const uint8_t* pcm, size_t bytes, int version) {
  const uint32_t crc = Crc32(pcm, bytes);
  if (version >= kFirstShiftedVersion) return stored == crc >> 1;
  const uint32_t low = stored & ~kTopBit;
  // For example, a CRC of 0x80000003 accepts 0x00000003 (top bit dropped) or 0x40000001 (shifted).
  return low == (crc & ~kTopBit) || low == crc >> 1;
}

} // namespace trackfuse::ape
