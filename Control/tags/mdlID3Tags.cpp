/*
 * Renders a TagRecord as an ID3v1 tag for the end of a file and an ID3v2 tag for its start, and
 * writes either in place or returns it as bytes. The path overloads open the file and pass it to
 * the FileRecord overloads, which look for an old tag before they write. For ID3v2, the record
 * becomes frames, their sizes decide the total size, and the rendered tag either covers the old
 * one exactly or goes in after the audio has been moved. Both tags take genre numbers from one
 * list, built on first use.
 */
#include "Control/tags/mdlID3Tags.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "Control/tags/FileRegionMover.h"
#include "Control/tags/FileSpace.h"
#include "Control/tags/ID3v2Frame.h"
#include "Control/tags/ID3v2Header.h"
#include "platform/blocks/ID3v1Tag.h"

namespace trackfuse {

namespace {

// A name's position, counted from 0, is its genre number, so inserting or dropping one would
// renumber all that follow. No '#' follows the last name, which is why Genres() adds it after its
// loop.
constexpr std::string_view kGenreNames =
    "Blues#Classic Rock#Country#Dance#Disco#Funk#Grunge#Hip-Hop#Jazz#Metal#New Age#Oldies#Other#"
    "Pop#R&B#Rap#Reggae#Rock#Techno#Industrial#Alternative#Ska#Death Metal#Pranks#Soundtrack#"
    "Euro-Techno#Ambient#Trip-Hop#Vocal#Jazz+Funk#Fusion#Trance#Classical#Instrumental#Acid#House#"
    "Game#Sound Clip#Gospel#Noise#Alt. Rock#Bass#Soul#Punk#Space#Meditative#Instrumental Pop#"
    "Instrumental Rock#Ethnic#Gothic#Darkwave#Techno-Industrial#Electronic#Pop-Folk#Eurodance#"
    "Dream#Southern Rock#Comedy#Cult#Gangsta#Top 40#Christian Rap#Pop/Funk#Jungle#"
    "Native American#Cabaret#New Wave#Psychadelic#Rave#Showtunes#Trailer#Lo-Fi#Tribal#Acid Punk#"
    "Acid Jazz#Polka#Retro#Musical#Rock & Roll#Hard Rock#Folk#Folk-Rock#National Folk#Swing#"
    "Fast Fusion#Bebob#Latin#Revival#Celtic#Bluegrass#Avantgarde#Gothic Rock#Progressive Rock#"
    "Psychedelic Rock#Symphonic Rock#Slow Rock#Big Band#Chorus#Easy Listening#Acoustic#Humour#"
    "Speech#Chanson#Opera#Chamber Music#Sonata#Symphony#Booty Bass#Primus#Porn Groove#Satire#"
    "Slow Jam#Club#Tango#Samba#Folklore#Ballad#Power Ballad#Rhythmic Soul#Freestyle#Duet#"
    "Punk Rock#Drum Solo#A capella#Euro-House#Dance Hall#Goa#Drum & Bass#Club-House#Hardcore#"
    "Terror#Indie#BritPop#Negerpunk#Polsk Punk#Beat#Christian Gangsta#Heavy Metal#Black Metal#"
    "Crossover#Contemporary C#Christian Rock#Merengue#Salsa#Thrash Metal#Anime#JPop#SynthPop";

const std::vector<std::string>& Genres() {
  static const std::vector<std::string> genres = [] {
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t hash; (hash = kGenreNames.find('#', start)) != std::string_view::npos;
         start = hash + 1)
      names.emplace_back(kGenreNames.substr(start, hash - start));
    names.emplace_back(kGenreNames.substr(start));
    return names;
  }();
  return genres;
}

std::string TrimBlanks(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string LowerAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The ID3v1.1 track byte: a number of 1..255 written in at most three digits.
uint8_t TrackByte(const std::string& sTrackNr) {
  const std::string s = TrimBlanks(sTrackNr);
  // With at most three characters, all digits, std::stoi below can neither throw nor overflow. " 7
  // " and "007" give 7; "256", "3/12" and an empty text give 0.
  if (s.empty() || s.size() >= 4) return 0;
  if (!std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); })) return 0;
  const int n = std::stoi(s);
  return n >= 1 && n <= 255 ? static_cast<uint8_t>(n) : 0;
}

// Each CR LF pair becomes one space, so "a\r\nb" gives "a b"; a CR or LF on its own is kept.
std::string JoinCrLf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

ID3v1Tag ID3v1For(const TagRecord& tags) {
  ID3v1Tag tag;
  tag.Title = tags.Title;
  tag.Artist = tags.Artist;
  tag.Album = tags.Album;
  tag.Year = tags.SongYear;
  tag.Comment = JoinCrLf(tags.Comment);
  tag.Track = TrackByte(tags.TrackNr);
  tag.Genre = GenreToNumber(tags.Genre);
  return tag;
}

std::vector<ID3v2Frame> ID3v2FramesFor(const TagRecord& tags) {
  std::vector<ID3v2Frame> frames;
  // A field that is empty or all spaces gets no frame; the text of any other goes in untrimmed.
  auto add = [&](const std::string& sText, auto makeFrame) {
    if (!TrimBlanks(sText).empty()) frames.push_back(makeFrame(sText));
  };
  auto text = [](const char* sId) {
    return [sId](const std::string& s) { return ID3v2Frame::Text(sId, s); };
  };
  add(tags.Artist, text("TPE1"));
  add(tags.Album, text("TALB"));
  add(tags.Title, text("TIT2"));
  add(tags.SongYear, text("TYER"));
  // GenreToFrameText returns an empty genre as it is, so that one gets no frame either.
  add(GenreToFrameText(tags.Genre), text("TCON"));
  add(tags.Comment, ID3v2Frame::Comment);
  add(tags.TrackNr, text("TRCK"));
  add(tags.EncodedBy, text("TENC"));
  add(tags.LinkTo, ID3v2Frame::UserLink);
  add(tags.Copyright, text("TCOP"));
  add(tags.Composer, text("TCOM"));
  add(tags.OrigArtist, text("TOPE"));
  return frames;
}

// The whole tag, header and frames, zero-padded to cbTotal bytes.
std::vector<uint8_t> RenderID3v2(const std::vector<ID3v2Frame>& frames, int64_t cbTotal) {
  // Zero-filling first turns whatever the frames leave uncovered into padding. The copies below do
  // not check for room: cbTotal must cover the header and all frames, as the size worked out in
  // ID3v2TagBytes does.
  std::vector<uint8_t> tag(static_cast<size_t>(cbTotal), 0);
  ID3v2Header header;
  // The size field leaves out the header but counts the padding.
  header.BodySize = static_cast<uint32_t>(cbTotal - static_cast<int64_t>(ID3v2Header::kSize));
  const auto head = header.Render();
  std::copy(head.begin(), head.end(), tag.begin());
  size_t pos = ID3v2Header::kSize;
  for (const ID3v2Frame& frame : frames) {
    const std::vector<uint8_t> bytes = frame.Render();
    std::copy(bytes.begin(), bytes.end(), tag.begin() + static_cast<std::ptrdiff_t>(pos));
    pos += bytes.size();
  }
  return tag;
}

// An existing ordinary file, open for reading and writing. Its mode is left
// as it is: a file that may not be written is not made writable.
FileRecord OpenForUpdate(const std::string& sPath) {
  FileRecord file = FileOpen(sPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  if (file.IsOpen() && !FileIsRegular(file)) FileClose(file);
  return file;
}

// A short write or a failed flush counts as failure, even if some bytes have reached the file.
bool WriteAt(FileRecord& file, int64_t lOffset, const void* p, size_t cb) {
  const auto n = static_cast<int32_t>(cb);
  return FileSeek(file, lOffset, FILE_BEGIN) == lOffset && FileWrite(file, p, n) == n &&
         FileFlush(file) == 0;
}

// Puts the audio (everything after the old tag) at cbTotal and the tag in
// front of it. The space is allocated first; a move that fails part way is
// undone as far as the file lets it.
bool InsertGrownTag(FileRecord& file, const std::vector<uint8_t>& tag, int64_t cbOld,
                    int64_t cbFile) {
  const auto cbTotal = static_cast<int64_t>(tag.size());
  const int64_t cbAudio = cbFile - cbOld;
  if (!FileSpace::Reserve(file, cbTotal + cbAudio)) return false;
  FileRegionMover mover(file);
  if (!mover.Move(cbOld, cbTotal, cbAudio)) {
    const int64_t cbMoved = mover.Moved();
    // The audio moves towards the end over itself, so it is taken from the back, and the cbMoved
    // bytes already done are its last ones. With cbOld 1000, cbTotal 4106, 10000 bytes of audio
    // and 3000 moved, they go from 11106 back to 8000 and end at 11000, the old file size.
    FileRegionMover(file).Move(cbTotal + cbAudio - cbMoved, cbOld + cbAudio - cbMoved, cbMoved);
    FileTruncate(file, cbFile);
    return false;
  }
  // The tag has to come last: until the move is done, its place still holds audio.
  return WriteAt(file, 0, tag.data(), tag.size());
}

} // namespace

bool WriteID3v1(FileRecord& file, const TagRecord& tags) {
  if (!FileIsRegular(file)) return false;
  const int64_t cbFile = FileSize(file);
  if (cbFile < 0) return false;
  int64_t lPosition = cbFile;
  // In a shorter file lOld would be negative, and there is no room for an old tag anyway.
  if (cbFile >= static_cast<int64_t>(ID3v1Tag::kSize)) {
    uint8_t marker[ID3v1Tag::kSize];
    const int64_t lOld = cbFile - static_cast<int64_t>(ID3v1Tag::kSize);
    if (FileSeek(file, lOld, FILE_BEGIN) != lOld ||
        FileRead(file, marker, ID3v1Tag::kSize) != ID3v1Tag::kSize)
      return false;
    if (ID3v1Tag::StartsAt(marker)) lPosition = lOld;
  }
  const auto tag = ID3v1For(tags).Render();
  if (!FileSpace::Reserve(file, lPosition + static_cast<int64_t>(tag.size()))) return false;
  if (!WriteAt(file, lPosition, tag.data(), tag.size())) {
    // Only an append can have lengthened the file; writing over an old tag keeps its size.
    if (lPosition == cbFile) FileTruncate(file, cbFile);
    return false;
  }
  return true;
}

bool WriteID3v2(FileRecord& file, const TagRecord& tags) {
  if (!FileIsRegular(file)) return false;
  const int64_t cbFile = FileSize(file);
  if (cbFile < 0) return false;
  // 0 means there is no usable old tag, and the whole file then counts as audio.
  const int64_t cbOld = ID3v2TagSize(file, 0);
  const std::vector<uint8_t> tag = ID3v2TagBytes(tags, cbOld);
  if (tag.empty()) return false;
  // A tag that outgrows cbOld always gets a larger total, so equal sizes mean that the audio can
  // stay where it is.
  return static_cast<int64_t>(tag.size()) == cbOld ? WriteAt(file, 0, tag.data(), tag.size())
                                                    : InsertGrownTag(file, tag, cbOld, cbFile);
}

std::vector<uint8_t> ID3v1TagBytes(const TagRecord& tags) {
  const auto tag = ID3v1For(tags).Render();
  return {tag.begin(), tag.end()};
}

std::vector<uint8_t> ID3v2TagBytes(const TagRecord& tags, int64_t cbOld) {
  const std::vector<ID3v2Frame> frames = ID3v2FramesFor(tags);
  int64_t cbNeed = ID3v2Header::kSize;
  for (const ID3v2Frame& frame : frames)
    cbNeed += static_cast<int64_t>(frame.RenderedSize());
  const int64_t cbTotal = ID3v2TotalSize(cbNeed, cbOld);
  // Checked before rendering, so WriteID3v2 gives up here with the file still untouched.
  if (cbTotal - static_cast<int64_t>(ID3v2Header::kSize) > ID3v2Header::kMaxBodySize) return {};
  return RenderID3v2(frames, cbTotal);
}

bool WriteID3v1(const std::string& sPath, const TagRecord& tags) {
  FileRecord file = OpenForUpdate(sPath);
  const bool bWritten = file.IsOpen() && WriteID3v1(file, tags);
  // FileClose stands first so that it runs after a failed write too, and an error in closing also
  // makes the result false.
  return FileClose(file) == 0 && bWritten;
}

bool WriteID3v2(const std::string& sPath, const TagRecord& tags) {
  FileRecord file = OpenForUpdate(sPath);
  const bool bWritten = file.IsOpen() && WriteID3v2(file, tags);
  return FileClose(file) == 0 && bWritten;
}

int64_t ID3v2TagSize(FileRecord& file, int64_t lOffset) {
  std::array<uint8_t, ID3v2Header::kSize> bytes;
  if (lOffset < 0 || FileSeek(file, lOffset, FILE_BEGIN) != lOffset ||
      FileRead(file, bytes.data(), ID3v2Header::kSize) != ID3v2Header::kSize)
    return 0;
  const auto header = ID3v2Header::Parse(bytes);
  if (!header) return 0;
  const auto cbTotal = static_cast<int64_t>(header->TotalSize());
  // A size past the end is damage, not a tag: taking it would cut audio away.
  const int64_t cbFile = FileSize(file);
  // With 5000 bytes from lOffset to the end, a header claiming 6000 gives 0.
  return cbFile >= 0 && cbTotal <= cbFile - lOffset ? cbTotal : 0;
}

int64_t ID3v2TotalSize(int64_t cbNeed, int64_t cbOld) {
  if (cbNeed <= cbOld) return cbOld;
  constexpr int64_t kPiece = 2048;
  const int64_t q = cbNeed / kPiece, r = cbNeed % kPiece;
  // With a 10-byte header, 3000 needed bytes have r = 952 and give 2 * 2048 + 10 = 4106. For 3100,
  // r is 1028; two pieces would leave only 1006 spare bytes, so it takes three, 6154 in all.
  return (r < kPiece / 2 ? q + 1 : q + 2) * kPiece + static_cast<int64_t>(ID3v2Header::kSize);
}

uint8_t GenreToNumber(const std::string& sGenre) {
  const std::string sWanted = LowerAscii(TrimBlanks(sGenre));
  const auto& genres = Genres();
  // The list is shorter than 255 names, so an index fits the byte and cannot be mistaken for
  // kNoGenre. An empty name matches nothing.
  for (size_t i = 0; i < genres.size(); ++i)
    if (LowerAscii(genres[i]) == sWanted) return static_cast<uint8_t>(i);
  return ID3v1Tag::kNoGenre;
}

std::string GenreFromNumber(int32_t nGenre) {
  const auto& genres = Genres();
  if (nGenre < 0 || static_cast<size_t>(nGenre) >= genres.size()) return "";
  return genres[static_cast<size_t>(nGenre)];
}

std::string GenreToFrameText(const std::string& sGenre) {
  const uint8_t nGenre = GenreToNumber(sGenre);
  // " blues " becomes "(0)Blues", while an unknown name keeps its blanks and case.
  if (nGenre == ID3v1Tag::kNoGenre) return sGenre;
  std::string sText = "(";
  sText += std::to_string(nGenre);
  sText += ')';
  sText += GenreFromNumber(nGenre);
  return sText;
}

} // namespace trackfuse
