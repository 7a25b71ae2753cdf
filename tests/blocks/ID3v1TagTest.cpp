// The ID3v1 tag: rendered field by field, parsed back, and parsed as another
// tagger wrote it.
#include <gtest/gtest.h>

#include "platform/blocks/ID3v1Tag.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;

// Takes cb bytes at offset from and stops at the first NUL. When the field is filled to its last
// byte, find returns npos and substr keeps it whole. Bytes after the NUL aren't looked at.
std::string Field(const std::array<uint8_t, 128>& tag, size_t from, size_t cb) {
  std::string s(tag.begin() + static_cast<long>(from), tag.begin() + static_cast<long>(from + cb));
  return s.substr(0, s.find('\0'));
}

TEST(ID3v1Tag, PlacesEachFieldCutToItsWidthInCharacters) {
  ID3v1Tag tag;
  // The cut to 30 characters keeps the 29 letters and the first of the two wide ones, which has no
  // Latin-1 byte and comes out as '?'. A cut at 30 bytes would have split that character's three
  // bytes.
  tag.Title = std::string(29, 'a') + "日本"; // 31 characters, 35 bytes
  tag.Artist = "Café";
  tag.Album = "Album";
  tag.Year = "20241";
  tag.Comment = std::string(30, 'c');
  tag.Track = 7;
  tag.Genre = 17;
  const auto bytes = tag.Render();
  EXPECT_TRUE(ID3v1Tag::StartsAt(bytes));
  EXPECT_EQ(Field(bytes, 3, 30), std::string(29, 'a') + "?");
  EXPECT_EQ(Field(bytes, 33, 30), "Caf\xE9");
  EXPECT_EQ(Field(bytes, 63, 30), "Album");
  EXPECT_EQ(Field(bytes, 93, 4), "2024");
  // A track number takes the last two bytes of the 30-byte comment: a zero at 125 and the number
  // at 126. That leaves 28 characters, bytes 97 to 124.
  EXPECT_EQ(Field(bytes, 97, 28), std::string(28, 'c'));
  EXPECT_EQ(bytes[125], 0);
  EXPECT_EQ(bytes[126], 7);
  EXPECT_EQ(bytes[127], 17);
  EXPECT_EQ(ID3v1Tag().Render()[127], 255);

  // Read back: the fields as cut, Latin-1 as UTF-8 again.
  const std::optional<ID3v1Tag> back = ID3v1Tag::Parse(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Title, std::string(29, 'a') + "?");
  EXPECT_EQ(back->Artist, "Café");
  EXPECT_EQ(back->Album, "Album");
  EXPECT_EQ(back->Year, "2024");
  EXPECT_EQ(back->Comment, std::string(28, 'c'));
  EXPECT_EQ(back->Track, 7);
  EXPECT_EQ(back->Genre, 17);
  // Nothing more is lost on a second pass: the cut fields and the '?' render to the same 128
  // bytes.
  EXPECT_EQ(back->Render(), bytes);
}

TEST(ID3v1Tag, ReadsTheTagAnotherTaggerWrote) {
  test::TempDir dir;
  const std::string mp3 = dir.File("tagged.mp3");
  test::RunOrFail("sox -n -r 44100 -c 1 " + test::Quote(dir.File("tone.wav")) +
                  " synth 0.1 sine 440");
  test::RunOrFail("lame --quiet " + test::Quote(dir.File("tone.wav")) + " " + test::Quote(mp3));
  test::RunOrFail("id3v2 -1 -t 'The Title' -a 'Artist Name' -A 'Café' -y 1999 -c 'A comment' "
                  "-T 5 -g 17 " +
                  test::Quote(mp3));
  const Bytes file = test::ReadFileBytes(mp3);
  // The tag is the last 128 bytes of the file, and last() on a shorter span is undefined, so the
  // size has to be asserted first.
  ASSERT_GE(file.size(), 128u);
  const std::optional<ID3v1Tag> tag =
      ID3v1Tag::Parse(std::span<const uint8_t>(file).last(ID3v1Tag::kSize));
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Title, "The Title");
  EXPECT_EQ(tag->Artist, "Artist Name");
  EXPECT_EQ(tag->Album, "Café");
  EXPECT_EQ(tag->Year, "1999");
  EXPECT_EQ(tag->Comment, "A comment");
  EXPECT_EQ(tag->Track, 5);
  EXPECT_EQ(tag->Genre, 17);
}

TEST(ID3v1Tag, AVersionOneZeroTagKeepsItsWholeCommentAndLosesItsPadding) {
  std::array<uint8_t, 128> bytes{};
  bytes.fill(' ');
  // Three bytes of marker, then the title from byte 3. The spaces filled in above pad each text
  // field where another tagger might use zeros.
  std::copy_n("TAGTitle", 8, bytes.begin());
  const std::string comment = "A comment of all thirty bytes!";
  // Thirty characters fill bytes 97 to 126, so byte 125 holds a letter and not zero. Byte 126 is
  // then the comment's '!' and not a track number.
  std::copy(comment.begin(), comment.end(), bytes.begin() + 97);
  bytes[127] = 255;
  const std::optional<ID3v1Tag> tag = ID3v1Tag::Parse(bytes);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Title, "Title");
  EXPECT_EQ(tag->Artist, "");
  EXPECT_EQ(tag->Comment, comment);
  EXPECT_EQ(tag->Track, 0);

  bytes[0] = 'X';
  EXPECT_FALSE(ID3v1Tag::Parse(bytes));
  EXPECT_FALSE(ID3v1Tag::StartsAt(bytes));
  // One byte short of a tag is refused. The rendered temporary lives until the end of the full
  // expression, so the span still points at live bytes inside Parse.
  EXPECT_FALSE(ID3v1Tag::Parse(std::span<const uint8_t>(ID3v1Tag().Render()).first(127)));
}

} // namespace
} // namespace trackfuse
