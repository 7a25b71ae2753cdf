/*
 * Converts the ten bytes that open an ID3v2 tag to and from fields, the size travelling as four
 * 7-bit groups, highest first.
 */
#include "Control/tags/ID3v2Header.h"

#include <cstring>

#include "platform/common/Endian.h"

namespace trackfuse {

uint64_t ID3v2Header::TotalSize() const {
  // The sum is done in 64 bits because a size Parse read as a plain 32-bit number could wrap once
  // the header is added.
  const bool bFooter = MajorVersion > 3 && (Flags & kFooterFlag);
  return uint64_t{BodySize} + kSize + (bFooter ? kSize : 0);
}

std::array<uint8_t, ID3v2Header::kSize> ID3v2Header::Render() const {
  std::array<uint8_t, kSize> header{};
  std::memcpy(header.data(), "ID3", 3);
  header[3] = MajorVersion;
  header[4] = Revision;
  header[5] = Flags;
  // Each byte takes seven bits, so a BodySize of 300 is written 00 00 02 2C (2 * 128 + 44).
  for (int i = 0; i < 4; ++i)
    header[6 + i] = static_cast<uint8_t>((BodySize >> (7 * (3 - i))) & 0x7F);
  return header;
}

std::optional<ID3v2Header> ID3v2Header::Parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  const uint8_t* p = bytes.data();
  if (std::memcmp(p, "ID3", 3) != 0) return std::nullopt;
  ID3v2Header header;
  header.MajorVersion = p[3];
  header.Revision = p[4];
  header.Flags = p[5];
  const uint8_t* size = p + 6;
  if ((size[0] | size[1] | size[2] | size[3]) & 0x80) {
    header.BodySize = endian::GetBE32(size);
  } else {
    header.BodySize = 0;
    for (int i = 0; i < 4; ++i)
      header.BodySize = (header.BodySize << 7) | size[i];
  }
  return header;
}

} // namespace trackfuse
