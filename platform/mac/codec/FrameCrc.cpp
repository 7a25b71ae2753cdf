#include "platform/mac/codec/FrameCrc.h"

#include <array>

namespace trackfuse::ape {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kFirstShiftedVersion = 3900;
constexpr uint32_t kTopBit = 0x80000000u;
constexpr int kSlices = 8;

using SliceTables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr SliceTables MakeTables() {
  SliceTables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t crc = n;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ kPolynomial : crc >> 1;
    tables[0][n] = crc;
  }
  for (int slice = 1; slice < kSlices; ++slice)
    for (uint32_t n = 0; n < 256; ++n)
      tables[slice][n] = (tables[slice - 1][n] >> 8) ^ tables[0][tables[slice - 1][n] & 0xFF];
  return tables;
}

constexpr SliceTables kTables = MakeTables();

} // namespace

uint32_t FrameCrc::Crc32(const uint8_t* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  size_t i = 0;
  // Eight bytes a step (slicing by eight).
  for (; i + kSlices <= count; i += kSlices) {
    const uint32_t low = crc ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
                                (uint32_t{bytes[i + 3]} << 24));
    crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
          kTables[4][low >> 24] ^ kTables[3][bytes[i + 4]] ^ kTables[2][bytes[i + 5]] ^
          kTables[1][bytes[i + 6]] ^ kTables[0][bytes[i + 7]];
  }
  for (; i < count; ++i)
    crc = (crc >> 8) ^ kTables[0][(crc ^ bytes[i]) & 0xFF];
  return ~crc;
}

uint32_t FrameCrc::Of(const uint8_t* pcm, size_t bytes, int version) {
  const uint32_t crc = Crc32(pcm, bytes);
  return version >= kFirstShiftedVersion ? crc >> 1 : crc;
}

bool FrameCrc::Matches(uint32_t stored, const uint8_t* pcm, size_t bytes, int version) {
  const uint32_t crc = Crc32(pcm, bytes);
  if (version >= kFirstShiftedVersion) return stored == crc >> 1;
  const uint32_t low = stored & ~kTopBit;
  return low == (crc & ~kTopBit) || low == crc >> 1;
}

} // namespace trackfuse::ape
