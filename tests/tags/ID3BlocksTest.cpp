// The on-disk blocks of the ID3 tags, byte by byte, and the genre list.

#include <gtest/gtest.h>

#include "Control/tags/ID3v2Frame.h"
#include "Control/tags/ID3v2Header.h"
#include "Control/tags/Utf8Text.h"
#include "Control/tags/mdlID3Tags.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;

TEST(Utf8Text, CountsCharactersAndRendersLatin1OrUtf16) {
  // Length counts characters, not bytes: 5 + 1 + 2 + 1 + 4 = 13. In Latin-1 each character that
  // does not fit becomes one question mark.
  const Utf8Text text("Ŝtelo 日本 Café");
  EXPECT_EQ(text.Length(), 13u);
  EXPECT_FALSE(text.FitsLatin1());
  EXPECT_EQ(text.Latin1(), "?telo ?? Caf\xE9");
  EXPECT_EQ(text.Prefix(3).Latin1(), "?te");
  EXPECT_TRUE(Utf8Text("Café").FitsLatin1());
  // After the mark, U+015C is stored low byte first as 5C 01, and U+1D11E as the surrogates D834
  // and DD1E.
  EXPECT_EQ(Utf8Text("Ŝ\xF0\x9D\x84\x9E").Utf16WithBom(),
            (Bytes{0xFF, 0xFE, 0x5C, 0x01, 0x34, 0xD8, 0x1E, 0xDD})); // a pair past U+FFFF
  // Bytes that are not UTF-8 are characters of their own, never skipped over.
  EXPECT_EQ(Utf8Text("a\xC3(b\xFF").Latin1(), "a?(b?");
  // These are the first two of the three bytes of 日, and each counts by itself.
  EXPECT_EQ(Utf8Text("\xE6\x97").Length(), 2u); // a cut sequence
  // The slash stays; 日 turns into its three UTF-8 bytes, each percent-encoded.
  EXPECT_EQ(Utf8Text("x/日").Latin1PercentEncoded(), "x/%E6%97%A5");
}

TEST(ID3v2Header, RendersASyncsafeSizeAndParsesItBack) {
  ID3v2Header header;
  header.BodySize = 2048;
  const auto bytes = header.Render();
  // A syncsafe size holds seven bits a byte: 2048 = 16 * 128, so the third size byte is 0x10.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
            (Bytes{'I', 'D', '3', 3, 0, 0, 0x00, 0x00, 0x10, 0x00}));
  const auto parsed = ID3v2Header::Parse(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->MajorVersion, 3);
  EXPECT_EQ(parsed->BodySize, 2048u);
  EXPECT_EQ(parsed->TotalSize(), 2058u);

  header.BodySize = ID3v2Header::kMaxBodySize;
  EXPECT_EQ(ID3v2Header::Parse(header.Render())->BodySize, ID3v2Header::kMaxBodySize);

  // A size with a top bit set is read as a plain number; a version 4 footer counts.
  const uint8_t plain[10] = {'I', 'D', '3', 4, 0, 0x10, 0x00, 0x00, 0x01, 0x80};
  // 0x80 cannot occur in a syncsafe size, so 01 80 is read as 256 + 128 = 384. The total adds 10
  // bytes for the header and 10 for the footer.
  EXPECT_EQ(ID3v2Header::Parse(plain)->BodySize, 384u);
  EXPECT_EQ(ID3v2Header::Parse(plain)->TotalSize(), 404u);
  const uint8_t v3Footer[10] = {'I', 'D', '3', 3, 0, 0x10, 0, 0, 0, 5};
  // The same flag bit in version 3 adds no footer: 10 + 5.
  EXPECT_EQ(ID3v2Header::Parse(v3Footer)->TotalSize(), 15u);
  const uint8_t none[10] = {'I', 'D', '2', 3, 0, 0, 0, 0, 0, 5};
  EXPECT_FALSE(ID3v2Header::Parse(none));
  // A header cut short is no header.
  EXPECT_FALSE(ID3v2Header::Parse(std::span(plain).first(ID3v2Header::kSize - 1)));
}

TEST(ID3v2Frame, WritesLatin1WhereItCanAndUtf16WithBomWhereItCannot) {
  // The frame size of 6 is the encoding byte, four letters and a closing zero; the frame's own 10
  // header bytes are not in it.
  EXPECT_EQ(ID3v2Frame::Text("TIT2", "Café").Render(),
            (Bytes{'T', 'I', 'T', '2', 0, 0, 0, 6, 0, 0, 0, 'C', 'a', 'f', 0xE9, 0}));
  // Here 7 is the encoding byte, the two-byte mark, one UTF-16 unit and a two-byte zero.
  EXPECT_EQ(ID3v2Frame::Text("TPE1", "日").Render(),
            (Bytes{'T', 'P', 'E', '1', 0, 0, 0, 7, 0, 0, 1, 0xFF, 0xFE, 0xE5, 0x65, 0, 0}));
  EXPECT_EQ(ID3v2Frame::Comment("Hi").Payload(), (Bytes{0, 'e', 'n', 'g', 0, 'H', 'i', 0}));
  // Under UTF-16 the empty description carries its byte order mark as well.
  EXPECT_EQ(ID3v2Frame::Comment("Ŝ").Payload(),
            (Bytes{1, 'e', 'n', 'g', 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 0x5C, 0x01, 0, 0}));
  // é fits Latin-1 and stays one byte, so only 日 is percent-encoded.
  EXPECT_EQ(ID3v2Frame::UserLink("http://a/é日").Payload(),
            test::Concat({Bytes{0, 0}, Bytes{'h', 't', 't', 'p', ':', '/', '/', 'a', '/', 0xE9},
                          Bytes{'%', 'E', '6', '%', '9', '7', '%', 'A', '5', 0}}));
  EXPECT_EQ(ID3v2Frame::Comment("Hi").RenderedSize(), 18u);
}

// The new totals are 10 header bytes plus pieces of 2048: 2058, 4106, 6154. With no old tag, a
// need of 1023 still gets one piece and 1024 gets two, so the spare room never drops to a bare
// fit. An old tag that is large enough keeps its size, even when filled exactly (2058 over 2058);
// one byte more makes it grow.
TEST(mdlID3Tags, TagSizeGrowsInWholePiecesWithRoomToSpare) {
  struct Case {
    int64_t need, old, total;
  } cases[] = {
      {10, 0, 2058},   {1023, 0, 2058},   {1024, 0, 4106},    {3072, 0, 6154},    {2047, 0, 4106},
      {2048, 0, 4106}, {100, 2058, 2058}, {2058, 2058, 2058}, {2059, 2058, 4106}, {500, 300, 2058},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ID3v2TotalSize(c.need, c.old), c.total) << c.need << " over " << c.old;
}

TEST(mdlID3Tags, GenresByNameAndNumber) {
  EXPECT_EQ(GenreToNumber("  rOcK "), 17);
  EXPECT_EQ(GenreToNumber("Blues"), 0);
  EXPECT_EQ(GenreToNumber("synthpop"), 147);
  // A name that merely starts with a known genre does not match; 255 is the answer for no match.
  EXPECT_EQ(GenreToNumber("Rock and Roll"), 255);
  EXPECT_EQ(GenreToNumber(""), 255);
  EXPECT_EQ(GenreFromNumber(79), "Hard Rock");
  EXPECT_EQ(GenreFromNumber(147), "SynthPop");
  EXPECT_EQ(GenreFromNumber(148), "");
  EXPECT_EQ(GenreFromNumber(-1), "");
  // A known genre gets its number and the list's own spelling, while an unknown one passes through
  // unchanged.
  EXPECT_EQ(GenreToFrameText("rock"), "(17)Rock");
  EXPECT_EQ(GenreToFrameText("Rock and Roll"), "Rock and Roll");
  int nNames = 0;
  // Stops at the first empty name, so a gap in the list would also make the count fall short of
  // 148.
  while (!GenreFromNumber(nNames).empty())
    ++nNames;
  EXPECT_EQ(nNames, 148);
}

} // namespace
} // namespace trackfuse
