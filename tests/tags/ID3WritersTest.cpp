// The tag writers on files: what id3v2, ffprobe and mp3val read back, the
// audio left byte for byte where it was, and files they must not damage.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "Control/tags/FileRegionMover.h"
#include "Control/tags/mdlID3Tags.h"
#include "platform/common/Endian.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;

// A short MP3 from sox and lame, tagged by lame as lameArgs say.
std::string LameMp3(const test::TempDir& dir, const std::string& name,
                    const std::string& lameArgs = "") {
  // Both paths come from name alone, so two calls in one directory need different names or the
  // second overwrites the first's files.
  const std::string wav = dir.File(name + ".wav"), mp3 = dir.File(name + ".mp3");
  test::SoxTone(wav, 44100, 2, 16, 0.5);
  test::RunOrFail("lame --quiet " + lameArgs + " " + test::Quote(wav) + " " + test::Quote(mp3));
  return mp3;
}

// The size counts the ten-byte header as well as the body: a header stating 20 bytes gives 30.
// Without a usable tag at offset 0 it is 0, so callers can use the result as the offset of the
// audio.
int64_t ID3v2SizeOf(const std::string& path) {
  FileRecord file = FileOpen(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  return ID3v2TagSize(file, 0);
}

// The length is checked first because end() - 128 would lie before the start of a shorter file. An
// ID3v1 tag is the last 128 bytes and begins with "TAG".
bool EndsInID3v1(const Bytes& file) {
  return file.size() >= 128 && std::equal(file.end() - 128, file.end() - 125, "TAG");
}

// The bytes between the ID3v2 tag and the ID3v1 tag.
Bytes AudioOf(const std::string& path) {
  const Bytes file = test::ReadFileBytes(path);
  // A file without an ID3v2 tag gives 0 here and one without an ID3v1 tag takes off nothing below,
  // so an untagged file comes back whole.
  const auto cbTag = static_cast<size_t>(ID3v2SizeOf(path));
  return test::Slice(file, cbTag, file.size() - cbTag - (EndsInID3v1(file) ? 128 : 0));
}

// The encoding byte of the first frame called id.
int EncodingOf(const Bytes& file, const std::string& id) {
  // An ID3v2.3 frame header is ten bytes: four of id, four of size, two of flags. The text's
  // encoding byte is therefore at offset 10 from the id. The search covers the whole file, but the
  // tag lies at its front and is met before the audio. A missing frame gives -1, which no encoding
  // byte can equal.
  const auto it = std::search(file.begin(), file.end(), id.begin(), id.end());
  return it == file.end() ? -1 : it[10];
}

// The values differ in what they ask of the writers: the album fits Latin-1, the title does not,
// the comment holds a line break and the genre is in lower case.
TagRecord FullRecord() {
  TagRecord tags;
  tags.Artist = "Artist";
  tags.Album = "Café";
  tags.Title = "Ŝtelo 日本";
  tags.SongYear = "2024";
  tags.Genre = "rock";
  tags.Comment = "A comment\r\nover two lines";
  tags.TrackNr = "7";
  tags.EncodedBy = "Encoder";
  tags.LinkTo = "http://example.org/x";
  tags.Copyright = "Copyleft";
  tags.Composer = "Composer";
  tags.OrigArtist = "Original";
  return tags;
}

// The two writers run one after the other on one file, so this also shows that neither spoils the
// other's tag.
TEST(ID3Writers, BothTagsReadBackInTheToolsTextsIntact) {
  test::TempDir dir;
  const std::string mp3 = LameMp3(dir, "plain");
  // Lame got no tag options, so the whole file is taken as the audio that must survive between the
  // two new tags.
  const Bytes audio = test::ReadFileBytes(mp3);
  ASSERT_TRUE(WriteID3v1(mp3, FullRecord()));
  ASSERT_TRUE(WriteID3v2(mp3, FullRecord()));

  EXPECT_EQ(AudioOf(mp3), audio);
  EXPECT_EQ(test::Mp3valProblems(mp3), "");
  const Bytes file = test::ReadFileBytes(mp3);
  // Encoding 0 is Latin-1 and 1 is UTF-16. "Café" fits the first; the title's "Ŝ" and Japanese
  // characters force the second. The choice is made frame by frame, not once for the tag.
  EXPECT_EQ(EncodingOf(file, "TALB"), 0);
  EXPECT_EQ(EncodingOf(file, "TIT2"), 1);

  // Ffprobe gives the values as UTF-8 whatever the frame's encoding. The genre is the one that
  // comes back changed: "rock" went in and "Rock" comes out, since it is matched to the standard
  // genre list without regard to case.
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"title", "Ŝtelo 日本"},
                                                        {"album", "Café"},
                                                        {"artist", "Artist"},
                                                        {"date", "2024"},
                                                        {"genre", "Rock"},
                                                        {"comment", "A comment\r\nover two lines"},
                                                        {"track", "7"},
                                                        {"encoded_by", "Encoder"},
                                                        {"copyright", "Copyleft"},
                                                        {"composer", "Composer"}})
    EXPECT_EQ(test::FfprobeTag(mp3, key), value) << key;

  const std::string listed = test::RunOrFail("id3v2 -l " + test::Quote(mp3));
  // id3v2 shows the ID3v2 texts as UTF-8, the ID3v1 ones as they are stored.
  EXPECT_NE(listed.find("TIT2 (Title/songname/content description): Ŝtelo 日本"), std::string::npos)
      << listed;
  EXPECT_NE(listed.find("TALB (Album/Movie/Show title): Café"), std::string::npos) << listed;
  // The 17 is Rock's number in the ID3v1 genre list, the same number that the last byte of the
  // ID3v1 tag must hold below.
  EXPECT_NE(listed.find("TCON (Content type): Rock (17)"), std::string::npos) << listed;
  EXPECT_NE(listed.find("TRCK (Track number/Position in set): 7"), std::string::npos) << listed;
  EXPECT_NE(listed.find("WXXX (User defined URL link): (): http://example.org/x"),
            std::string::npos)
      << listed;
  // The ID3v1 tag: Latin-1, the comment on one line and cut, the two bytes.
  EXPECT_NE(listed.find("Album  : Caf\xE9"), std::string::npos) << listed;
  // Each character outside Latin-1 becomes one question mark: "Ŝ" gives the first, the two
  // Japanese characters the other two.
  EXPECT_NE(listed.find("Title  : ?telo ??"), std::string::npos) << listed;
  // The carriage return and line feed together became a single space.
  EXPECT_NE(listed.find("Comment: A comment over two lines"), std::string::npos) << listed;
  // ID3v1.1 keeps the track number in byte 126 of the tag and the genre in byte 127, so they are
  // the last two bytes of the file.
  EXPECT_EQ(file[file.size() - 2], 7);
  EXPECT_EQ(file[file.size() - 1], 17);
}

TEST(ID3Writers, AnEmptyRecordGivesAPaddingOnlyTagAndNoGenre) {
  test::TempDir dir;
  const std::string mp3 = LameMp3(dir, "plain");
  const Bytes audio = test::ReadFileBytes(mp3);
  ASSERT_TRUE(WriteID3v1(mp3, TagRecord{}));
  ASSERT_TRUE(WriteID3v2(mp3, TagRecord{}));
  const Bytes file = test::ReadFileBytes(mp3);
  // The ID3v2 tag takes 10 bytes of header and 2048 of padding, the ID3v1 tag 128. The check is an
  // assertion because the slices below rely on these offsets.
  ASSERT_EQ(file.size(), 2058 + audio.size() + 128);
  // The four size bytes carry seven bits apiece, so 0x10 followed by 0 means 16 * 128 = 2048. The
  // header's own ten bytes are not counted in it.
  EXPECT_EQ(test::Slice(file, 0, 10), (Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0x10, 0}));
  EXPECT_EQ(test::Slice(file, 10, 2048), Bytes(2048, 0));
  EXPECT_EQ(test::Slice(file, 2058, audio.size()), audio);
  const Bytes id3v1 = test::Slice(file, file.size() - 128, 128);
  EXPECT_EQ(test::Slice(id3v1, 0, 3), (Bytes{'T', 'A', 'G'}));
  // These 124 bytes are the text fields and the track number: bytes 3 to 126 of the tag,
  // everything between "TAG" and the genre.
  EXPECT_EQ(test::Slice(id3v1, 3, 124), Bytes(124, 0));
  // Zero would be a real genre, Blues, so 255 stands for none.
  EXPECT_EQ(id3v1[127], 255);
  EXPECT_EQ(test::Mp3valProblems(mp3), "");
}

TEST(ID3Writers, TrackNumbersOutsideTheByteGiveNone) {
  test::TempDir dir;
  const std::string path = dir.File("x.mp3");
  // Spaces around a number are accepted, other characters make it no number, and a value above 255
  // gives 0 instead of its low byte. In ID3v1.1 a 0 here means that there is no track number.
  for (const auto& [text, byte] : std::vector<std::pair<std::string, int>>{{"7", 7},
                                                                           {" 12 ", 12},
                                                                           {"255", 255},
                                                                           {"0", 0},
                                                                           {"256", 0},
                                                                           {"12a", 0},
                                                                           {"1000", 0},
                                                                           {"-3", 0},
                                                                           {"", 0}}) {
    // The file is made anew for each text, and its 0xAA bytes hold no "TAG". The tag is thus
    // appended at offset 200 and its track byte is at 200 + 126.
    test::WriteFileBytes(path, Bytes(200, 0xAA));
    TagRecord tags;
    tags.TrackNr = text;
    ASSERT_TRUE(WriteID3v1(path, tags));
    EXPECT_EQ(test::ReadFileBytes(path)[200 + 126], byte) << "'" << text << "'";
  }
}

TEST(ID3Writers, AnID3v1TagIsReplacedInPlaceOrAppended) {
  test::TempDir dir;
  const std::string path = dir.File("x.mp3");
  // A body without "TAG" in it makes the first write append: 1000 + 128 = 1128. The second write
  // must find that tag and leave the length alone.
  const Bytes body(1000, 0x11);
  test::WriteFileBytes(path, body);
  TagRecord tags;
  tags.Title = "One";
  ASSERT_TRUE(WriteID3v1(path, tags));
  ASSERT_EQ(test::FileSizeOf(path), 1128);
  tags.Title = "Two";
  ASSERT_TRUE(WriteID3v1(path, tags));
  const Bytes file = test::ReadFileBytes(path);
  ASSERT_EQ(file.size(), 1128u);
  EXPECT_EQ(test::Slice(file, 0, 1000), body);
  // The title field starts three bytes into the tag, at 1003. The zero after "Two" shows that the
  // field is filled up behind the text.
  EXPECT_EQ(test::Slice(file, 1003, 4), (Bytes{'T', 'w', 'o', 0}));

  const std::string shortFile = dir.File("short.mp3");
  test::WriteFileBytes(shortFile, Bytes{'T', 'A', 'G'}); // too short to be a tag
  // Three bytes cannot hold a tag even though they spell its mark, so they count as content and 3
  // + 128 = 131 bytes result.
  ASSERT_TRUE(WriteID3v1(shortFile, tags));
  EXPECT_EQ(test::FileSizeOf(shortFile), 131);
}

// Tags from lame, from id3v2 and from us, rewritten: the audio stays
// byte for byte when the new tag fits the old one's room and when it grows.
TEST(ID3Writers, RewritingAnyOldTagKeepsTheAudio) {
  test::TempDir dir;
  const std::string ours = LameMp3(dir, "ours");
  ASSERT_TRUE(WriteID3v1(ours, FullRecord()));
  ASSERT_TRUE(WriteID3v2(ours, FullRecord()));
  const std::string byTool = LameMp3(dir, "tool");
  test::RunOrFail("id3v2 -t ToolTitle -a ToolArtist " + test::Quote(byTool));
  // The --add-id3v2 option makes lame write an ID3v2 tag even where the title would fit ID3v1, so
  // that each of the three files starts with one.
  const std::vector<std::string> files = {LameMp3(dir, "lame", "--tt LameTitle --add-id3v2"),
                                          byTool, ours};
  for (const std::string& mp3 : files) {
    SCOPED_TRACE(mp3);
    const int64_t cbOld = ID3v2SizeOf(mp3);
    // A size of 10 or less would mean that there is no old tag with a body, and the file would not
    // test rewriting.
    ASSERT_GT(cbOld, 10);
    // Taken with the old tags cut off and before the first rewrite; both rewrites below are
    // measured against it.
    const Bytes audio = AudioOf(mp3);

    TagRecord small;
    small.Title = "T";
    ASSERT_TRUE(WriteID3v1(mp3, small));
    ASSERT_TRUE(WriteID3v2(mp3, small));
    // The one-letter title needs less than the old tag holds. The tag keeps its full size, so the
    // audio need not move.
    EXPECT_EQ(ID3v2SizeOf(mp3), cbOld);
    EXPECT_EQ(AudioOf(mp3), audio);
    EXPECT_EQ(test::FfprobeTag(mp3, "title"), "T");

    TagRecord large = FullRecord();
    // Much longer than the old tags have room for, which makes the writer take the other path and
    // move the audio towards the end.
    large.Comment = std::string(5000, 'c');
    ASSERT_TRUE(WriteID3v2(mp3, large));
    const int64_t cbNew = ID3v2SizeOf(mp3);
    EXPECT_GT(cbNew, cbOld);
    // Behind the ten-byte header, a newly sized tag is a whole number of 2048-byte blocks. The
    // 5000 characters alone need three of them, 6144 bytes.
    EXPECT_EQ((cbNew - 10) % 2048, 0);
    EXPECT_EQ(AudioOf(mp3), audio);
    // The 128 are the ID3v1 tag from the small record, which must have moved along with the audio.
    EXPECT_EQ(test::FileSizeOf(mp3), cbNew + static_cast<int64_t>(audio.size()) + 128);
    EXPECT_EQ(test::FfprobeTag(mp3, "comment"), large.Comment);
    EXPECT_EQ(test::Mp3valProblems(mp3), "");
  }
}

// The seed fixes the whole sequence, so a failing run can be repeated with the same bytes. The
// cast keeps the low eight bits of each number.
Bytes RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes)
    b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(ID3Writers, AudioLargerThanTheMovingPiecesArrivesWhole) {
  test::TempDir dir;
  const std::string path = dir.File("large.mp3");
  // Not a whole number of pieces, and starting with bytes that look like no tag.
  const Bytes audio = RandomBytes(3 * FileRegionMover::kChunkSize + 12345, 1);
  test::WriteFileBytes(path, Bytes(audio.begin(), audio.end()));
  // An untagged file gets a 2058-byte tag put in front, so all of the audio moves up by that
  // distance.
  ASSERT_TRUE(WriteID3v2(path, TagRecord{}));
  // One byte more than the audio is asked for, so equality also shows that nothing is left behind
  // it.
  EXPECT_EQ(test::Slice(test::ReadFileBytes(path), 2058, audio.size() + 1), audio);
  TagRecord large;
  // Outgrows the 2048 bytes of padding from the first write and forces a second move, this time
  // from behind an existing tag.
  large.Comment = std::string(9000, 'x');
  ASSERT_TRUE(WriteID3v2(path, large));
  const Bytes file = test::ReadFileBytes(path);
  const auto cbTag = static_cast<size_t>(ID3v2SizeOf(path));
  // Four blocks of 2048 give 8192 and are too few; five give 10240, and the header makes 10250.
  EXPECT_EQ(cbTag, 10250u); // 9026 bytes needed
  EXPECT_EQ(file.size(), cbTag + audio.size());
  EXPECT_EQ(test::Slice(file, cbTag, audio.size()), audio);
}

TEST(ID3Writers, ASizeRunningPastTheEndOfTheFileIsNoTag) {
  test::TempDir dir;
  const std::string path = dir.File("bogus.mp3");
  // "ID3" and a size of 4096: more than the file holds.
  const Bytes damaged =
      test::Concat({Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0x20, 0}, RandomBytes(3000, 2)});
  test::WriteFileBytes(path, damaged);
  // The size bytes 0x20 and 0 mean 32 * 128 = 4096, but 3000 bytes follow the header.
  EXPECT_EQ(ID3v2SizeOf(path), 0);
  ASSERT_TRUE(WriteID3v2(path, TagRecord{}));
  // The damaged header is treated as content: it is kept, and the new tag goes in front of it
  // instead of replacing it.
  EXPECT_EQ(test::Slice(test::ReadFileBytes(path), 2058, damaged.size() + 1), damaged);

  // A tag that ends exactly at the end of the file is one.
  test::WriteFileBytes(dir.File("tag-only.mp3"),
                       test::Concat({Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20}, Bytes(20, 0)}));
  EXPECT_EQ(ID3v2SizeOf(dir.File("tag-only.mp3")), 30);
}

TEST(ID3Writers, WithoutRoomForTheGrownFileNothingChanges) {
  test::TempDir dir;
  const std::string path = dir.File("full.mp3");
  // The old tag takes 110 bytes and the file 100110. A new tag of 2058 bytes makes it 102058,
  // which is 1948 more.
  const Bytes before = test::Concat(
      {Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 100}, Bytes(100, 0), RandomBytes(100000, 3)});
  test::WriteFileBytes(path, before);
  TagRecord large;
  large.Comment = std::string(500, 'c'); // needs more than the old 110 bytes
  {
    // The limit allows 1000 bytes of growth where 1948 are needed. The write must fail without
    // leaving the audio half moved.
    test::ScopedFileSizeLimit limit(before.size() + 1000);
    EXPECT_FALSE(WriteID3v2(path, large));
    EXPECT_EQ(test::ReadFileBytes(path), before);
    // Tighter still: no growth at all, so even the 128 bytes of an appended ID3v1 tag do not fit.
    test::ScopedFileSizeLimit noGrowth(before.size());
    EXPECT_FALSE(WriteID3v1(path, large));
    EXPECT_EQ(test::ReadFileBytes(path), before);
  }
  // With the limits gone the same call succeeds, which shows that they were what stopped it and
  // that the file is still usable.
  EXPECT_TRUE(WriteID3v2(path, large));
}

TEST(ID3Writers, FilesThatCannotBeWrittenAreRefused) {
  test::TempDir dir;
  EXPECT_FALSE(WriteID3v1(dir.File("missing.mp3"), TagRecord{}));
  EXPECT_FALSE(WriteID3v2(dir.File("missing.mp3"), TagRecord{}));
  EXPECT_FALSE(WriteID3v1(dir.Path(), TagRecord{}));
  EXPECT_FALSE(WriteID3v2(dir.Path(), TagRecord{}));
  // Refusing is not enough: opening a path for writing must not have created the file either.
  EXPECT_FALSE(test::PathExists(dir.File("missing.mp3")));

  // A read-only file keeps its mode, whether the writer may write it (as
  // root) or not.
  const std::string path = dir.File("read-only.mp3");
  test::WriteFileBytes(path, Bytes(10, 1));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const bool bWritten = WriteID3v1(path, TagRecord{});
  // Root is not bound by the permission bits, so the write is expected to succeed exactly when the
  // test runs as root.
  EXPECT_EQ(bWritten, geteuid() == 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(FileRegionMover, MovesOverlappingRunsBothWaysAsMemmoveDoes) {
  test::TempDir dir;
  const std::string path = dir.File("run.bin");
  // The 777 bytes beyond two full pieces make the mover handle a shorter one too.
  const size_t cb = 2 * FileRegionMover::kChunkSize + 777;
  // The farther run ends at 4100 + cb, so 5000 spare bytes leave 900 behind it that must stay as
  // they were.
  const Bytes original = RandomBytes(cb + 5000, 4);
  // Both moves span 4000 bytes, less than the run's length. Moving up has to begin at the run's
  // end and moving down at its start, or source bytes would be overwritten before they are read.
  for (const auto& [from, to] :
       std::vector<std::pair<int64_t, int64_t>>{{100, 4100}, {4100, 100}}) {
    // The first direction changed the file, so the second starts again from the original.
    test::WriteFileBytes(path, original);
    Bytes expected = original;
    std::memmove(expected.data() + to, expected.data() + from, cb);
    FileRecord file = FileOpen(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    FileRegionMover mover(file);
    ASSERT_TRUE(mover.Move(from, to, static_cast<int64_t>(cb)));
    // Closed before the file is read back through its path.
    FileClose(file);
    EXPECT_EQ(test::ReadFileBytes(path), expected) << from << " -> " << to;
  }
}

} // namespace
} // namespace trackfuse
