/*
 * Builds integers from single bytes by shifting and takes them apart the same way, so neither the
 * host's byte order nor the alignment of the pointer matters. No length is checked: the caller
 * must make sure that the whole field lies inside its buffer.
 */
#pragma once
// Little- and big-endian field access on byte buffers, so that on-disk
// layouts read as one line per field.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace trackfuse::endian {

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  // The bytes are widened before they are shifted: as a promoted int, a top byte of 0x80 or more
  // would run into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetLE64(const uint8_t* p) {
  // The low half comes first: 01 00 00 00 02 00 00 00 reads as 0x0000000200000001.
  return GetLE32(p) | (static_cast<uint64_t>(GetLE32(p + 4)) << 32);
}
inline uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLE64(uint8_t* p, uint64_t v) {
  PutLE32(p, static_cast<uint32_t>(v));
  PutLE32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A four-character code as stored in RIFF files ("RIFF", "fmt ").
inline bool IsFourCC(const uint8_t* p, std::string_view id) {
  return id.size() == 4 && std::memcmp(p, id.data(), 4) == 0;
}
// Copies four bytes whatever the size of id, so id must hold at least four.
inline void PutFourCC(uint8_t* p, std::string_view id) { std::memcpy(p, id.data(), 4); }

} // namespace trackfuse::endian
