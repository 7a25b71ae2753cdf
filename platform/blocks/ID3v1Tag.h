#pragma once
// The 128-byte ID3v1.1 tag at the end of an MP3 file: the tag writer renders
// it, the media reader parses it for the fields libavformat leaves out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace trackfuse {

class ID3v1Tag {
public:
  static constexpr size_t kSize = 128;
  static constexpr uint8_t kNoGenre = 255;

  // UTF-8. Rendered, each is cut to its field's width in characters and
  // written as Latin-1, a character Latin-1 lacks as '?'; parsed, a field
  // ends at its first NUL and loses its trailing blanks.
  std::string Title, Artist, Album, Year, Comment;
  uint8_t Track = 0; // 0: none, and a parsed comment has all 30 bytes (ID3v1.0)
  uint8_t Genre = kNoGenre;

  std::array<uint8_t, kSize> Render() const;
  // Nothing unless the first kSize bytes are a tag.
  static std::optional<ID3v1Tag> Parse(std::span<const uint8_t> bytes);
  // Whether the bytes start with a tag's marker.
  static bool StartsAt(std::span<const uint8_t> bytes);
};

} // namespace trackfuse
