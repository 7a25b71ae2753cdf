#pragma once
// The 10-byte header in front of an ID3v2 tag.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace trackfuse {

class ID3v2Header {
public:
  static constexpr size_t kSize = 10;
  static constexpr uint8_t kFooterFlag = 0x10;
  // The largest body a syncsafe size field holds.
  static constexpr uint32_t kMaxBodySize = (1u << 28) - 1;

  uint8_t MajorVersion = 3;
  uint8_t Revision = 0;
  uint8_t Flags = 0;
  uint32_t BodySize = 0; // the tag without this header (and without a footer)

  // The whole tag: header, body and, from version 4 on, a footer when flagged.
  uint64_t TotalSize() const;

  // BodySize must not exceed kMaxBodySize.
  std::array<uint8_t, kSize> Render() const;
  // Reads a size field with a top bit set as a plain big-endian number, as
  // some writers store it; nothing when the bytes are fewer than kSize or do
  // not start "ID3".
  static std::optional<ID3v2Header> Parse(std::span<const uint8_t> bytes);
};

} // namespace trackfuse
