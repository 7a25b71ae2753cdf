#include "Control/tags/ID3v1Tag.h"

#include <cstring>

#include "Control/tags/Utf8Text.h"

namespace trackfuse {

namespace {

void PutField(uint8_t* p, size_t cbWidth, const std::string& sUtf8) {
  const std::string sLatin1 = Utf8Text(sUtf8).Prefix(cbWidth).Latin1();
  std::memcpy(p, sLatin1.data(), sLatin1.size());
}

} // namespace

std::array<uint8_t, ID3v1Tag::kSize> ID3v1Tag::Render() const {
  std::array<uint8_t, kSize> tag{};
  std::memcpy(tag.data(), "TAG", 3);
  PutField(&tag[3], 30, Title);
  PutField(&tag[33], 30, Artist);
  PutField(&tag[63], 30, Album);
  PutField(&tag[93], 4, Year);
  // ID3v1.1: the comment leaves its last two bytes to a zero and the track.
  PutField(&tag[97], 28, Comment);
  tag[125] = 0;
  tag[126] = Track;
  tag[127] = Genre;
  return tag;
}

bool ID3v1Tag::StartsAt(const uint8_t* p) { return std::memcmp(p, "TAG", 3) == 0; }

} // namespace trackfuse
