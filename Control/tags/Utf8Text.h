#pragma once
// A UTF-8 text seen as characters, rendered in the encodings ID3 tags use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trackfuse {

class Utf8Text {
public:
  // Bytes that are not UTF-8 become U+FFFD, one per byte.
  explicit Utf8Text(const std::string& sUtf8);

  size_t Length() const { return codePoints_.size(); }
  // The first nCharacters characters (all of them when fewer).
  Utf8Text Prefix(size_t nCharacters) const;
  bool FitsLatin1() const;
  // One byte per character; a character Latin-1 lacks becomes chReplacement.
  std::string Latin1(char chReplacement = '?') const;
  // Little-endian UTF-16 with its byte order mark, no terminator.
  std::vector<uint8_t> Utf16WithBom() const;
  // Latin-1 where it can, the character's UTF-8 bytes as %XX where it cannot
  // (how a link is written in a Latin-1 field).
  std::string Latin1PercentEncoded() const;

private:
  Utf8Text() = default;
  std::u32string codePoints_;
};

} // namespace trackfuse
