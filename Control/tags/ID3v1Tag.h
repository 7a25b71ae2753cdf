#pragma once
// The 128-byte ID3v1.1 tag at the end of an MP3 file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace trackfuse {

class ID3v1Tag {
public:
  static constexpr size_t kSize = 128;
  static constexpr uint8_t kNoGenre = 255;

  // UTF-8; each is cut to its field's width in characters and written as
  // Latin-1, a character Latin-1 lacks as '?'.
  std::string Title, Artist, Album, Year, Comment;
  uint8_t Track = 0; // 0: none
  uint8_t Genre = kNoGenre;

  std::array<uint8_t, kSize> Render() const;
  // Whether the kSize bytes at p start a tag.
  static bool StartsAt(const uint8_t* p);
};

} // namespace trackfuse
