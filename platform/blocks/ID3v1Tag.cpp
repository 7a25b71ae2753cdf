/*
 * Converts between UTF-8 fields and the fixed-width Latin-1 layout of an ID3v1 tag. Render and
 * Parse share one table of offsets and widths, so a change to a Field moves both sides together.
 */
#include "platform/blocks/ID3v1Tag.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/common/Unicode.h"

namespace trackfuse {

namespace {

struct Field {
  size_t at;
  size_t cbWidth;
};

constexpr std::string_view kMarker = "TAG";
constexpr Field kTitle{3, 30}, kArtist{33, 30}, kAlbum{63, 30}, kYear{93, 4};
// ID3v1.1 leaves the comment's last two bytes to a zero and the track.
constexpr Field kComment{97, 30}, kCommentBeforeTrack{97, 28};
constexpr size_t kAtTrackZero = 125, kAtTrack = 126, kAtGenre = 127;

// Cuts by code point before converting, when each still becomes one byte: the text cannot run into
// the next field, and no UTF-8 sequence is split. A shorter text leaves the zeros already in the
// tag as its padding.
void PutField(std::span<uint8_t> tag, Field field, const std::string& sUtf8) {
  const std::u32string codePoints = CodePointsFromUtf8(sUtf8).substr(0, field.cbWidth);
  const std::string sLatin1 = Latin1FromCodePoints(codePoints, '?');
  std::copy(sLatin1.begin(), sLatin1.end(), tag.begin() + static_cast<ptrdiff_t>(field.at));
}

std::string GetField(std::span<const uint8_t> tag, Field field) {
  const std::span<const uint8_t> bytes = tag.subspan(field.at, field.cbWidth);
  // A field filled to its width has no NUL; find then returns the end and n is the full width.
  size_t n = static_cast<size_t>(std::find(bytes.begin(), bytes.end(), 0) - bytes.begin());
  while (n > 0 && bytes[n - 1] == ' ')
    --n;
  std::string text;
  for (uint8_t c : bytes.first(n))
    text += Utf8FromCodePoint(c);
  return text;
}

} // namespace

std::array<uint8_t, ID3v1Tag::kSize> ID3v1Tag::Render() const {
  std::array<uint8_t, kSize> tag{};
  std::copy(kMarker.begin(), kMarker.end(), tag.begin());
  PutField(tag, kTitle, Title);
  PutField(tag, kArtist, Artist);
  PutField(tag, kAlbum, Album);
  PutField(tag, kYear, Year);
  // The short field is used even when Track is 0, which keeps byte 125 free for the zero.
  PutField(tag, kCommentBeforeTrack, Comment);
  tag[kAtTrackZero] = 0;
  tag[kAtTrack] = Track;
  tag[kAtGenre] = Genre;
  return tag;
}

std::optional<ID3v1Tag> ID3v1Tag::Parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSize || !StartsAt(bytes)) return std::nullopt;
  ID3v1Tag tag;
  tag.Title = GetField(bytes, kTitle);
  tag.Artist = GetField(bytes, kArtist);
  tag.Album = GetField(bytes, kAlbum);
  tag.Year = GetField(bytes, kYear);
  // A 1.0 comment with text at byte 125 fails this test and is read at full width. With zeros in
  // both bytes there is no track, and the NUL still ends the comment.
  const bool bHasTrack = bytes[kAtTrackZero] == 0 && bytes[kAtTrack] != 0;
  tag.Comment = GetField(bytes, bHasTrack ? kCommentBeforeTrack : kComment);
  if (bHasTrack) tag.Track = bytes[kAtTrack];
  tag.Genre = bytes[kAtGenre];
  return tag;
}

bool ID3v1Tag::StartsAt(std::span<const uint8_t> bytes) {
  return bytes.size() >= kMarker.size() &&
         std::equal(kMarker.begin(), kMarker.end(), bytes.begin());
}

} // namespace trackfuse
