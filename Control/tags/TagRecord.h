#pragma once

#include <string>

namespace trackfuse {

// The texts an MP3 file's tags carry, UTF-8, in the order of the ID3v2 frames
// written for them.
struct TagRecord {
  std::string Artist;
  std::string Album;
  std::string Title;
  std::string SongYear;
  std::string Genre;
  std::string Comment;
  std::string TrackNr;
  std::string EncodedBy;
  std::string LinkTo;
  std::string Copyright;
  std::string Composer;
  std::string OrigArtist;
};

} // namespace trackfuse
