#pragma once
// The few ASF header objects the writer edits: their identifiers as stored
// (little-endian GUID fields) and the layout every object shares.

#include <array>
#include <cstdint>
#include <cstring>

namespace trackfuse::wm::asf {

using ObjectId = std::array<uint8_t, 16>;

// Every object starts with its identifier and its size, header included.
inline constexpr size_t kObjectHeaderSize = 24;
// The Header Object adds its child count and two reserved bytes.
inline constexpr size_t kHeaderObjectFixedSize = 30;
// A header beyond this is not one the writer made.
inline constexpr uint64_t kMaxHeaderBytes = uint64_t{16} << 20;

// In the File Properties Object, from its start: the file's size (after the
// file id), the data packets' count, the play and send durations (100 ns),
// the preroll (ms), and the packet sizes, least and most.
inline constexpr size_t kFilePropertiesFileSizeOffset = 40;
inline constexpr size_t kFilePropertiesPacketCountOffset = 56;
inline constexpr size_t kFilePropertiesPlayDurationOffset = 64;
inline constexpr size_t kFilePropertiesSendDurationOffset = 72;
inline constexpr size_t kFilePropertiesPrerollOffset = 80;
inline constexpr size_t kFilePropertiesMinPacketSizeOffset = 92;
inline constexpr size_t kFilePropertiesMaxPacketSizeOffset = 96;
inline constexpr size_t kFilePropertiesSize = 104;

// The Data Object's own fields before its packets: identifier and size,
// file id, packet count (at 40), two reserved bytes.
inline constexpr size_t kDataObjectPacketCountOffset = 40;
inline constexpr size_t kDataObjectFixedSize = 50;

// 75B22630-668E-11CF-A6D9-00AA0062CE6C
inline constexpr ObjectId kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
// 8CABDCA1-A947-11CF-8EE4-00C00C205365
inline constexpr ObjectId kFilePropertiesObject = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                   0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
// 75B22633-668E-11CF-A6D9-00AA0062CE6C
inline constexpr ObjectId kContentDescriptionObject = {
    0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
// D2D0A440-E307-11D2-97F0-00A0C95EA850
inline constexpr ObjectId kExtendedContentDescriptionObject = {
    0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// 75B22636-668E-11CF-A6D9-00AA0062CE6C
inline constexpr ObjectId kDataObject = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

inline bool IsObject(const uint8_t* p, const ObjectId& id) {
  return std::memcmp(p, id.data(), id.size()) == 0;
}

inline uint64_t GetLE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}
inline void PutLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace trackfuse::wm::asf
