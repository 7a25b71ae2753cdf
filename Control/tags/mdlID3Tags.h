#pragma once
// The tags of a finished MP3 file, written in place: ID3v1.1 at its end,
// ID3v2.3 at its start (replacing any ID3v2 tag there, padded so that a
// later rewrite fits), and the genre list both use.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/stream/mdlFunctions.h"
#include "Control/tags/TagRecord.h"

namespace trackfuse {

// Writes the tag over an ID3v1 tag the file ends in, else appends it. False
// when the file is not an ordinary one or could not be written; a failed
// append leaves the file as it was.
bool WriteID3v1(FileRecord& file, const TagRecord& tags);
// Writes the tag over the old ID3v2 tag when it fits, else moves the audio
// back to make room. False when the file is not an ordinary one, the space
// for the grown file is not there (the file is then unchanged) or a write
// failed.
bool WriteID3v2(FileRecord& file, const TagRecord& tags);
// The tags as bytes, for a stream written in one pass (a pipe): ID3v1 to go
// last, ID3v2.3 first, sized as WriteID3v2 sizes it over an old tag of
// cbOld bytes; empty when the texts pass what a tag holds.
std::vector<uint8_t> ID3v1TagBytes(const TagRecord& tags);
std::vector<uint8_t> ID3v2TagBytes(const TagRecord& tags, int64_t cbOld = 0);
// The same on a file by name, opened for the call; one that may not be
// written is refused, never made writable.
bool WriteID3v1(const std::string& sPath, const TagRecord& tags);
bool WriteID3v2(const std::string& sPath, const TagRecord& tags);

// Total size (header, body, footer) of the ID3v2 tag at lOffset; 0 when none
// starts there, or when the size it gives runs past the end of the file.
int64_t ID3v2TagSize(FileRecord& file, int64_t lOffset);
// The size a new tag takes when its header and frames need cbNeed bytes and
// the file's old tag takes cbOld: the old one's when it is large enough, else
// a body of whole 2048-byte pieces with at least 1024 bytes of padding.
int64_t ID3v2TotalSize(int64_t cbNeed, int64_t cbOld);

// The ID3v1 genre numbers: blanks around the name and letter case do not
// count; 255 for a name not in the list.
uint8_t GenreToNumber(const std::string& sGenre);
// The list's name, empty outside 0..147.
std::string GenreFromNumber(int32_t nGenre);
// "(17)Rock" for a known name (as the list writes it), else the name as given.
std::string GenreToFrameText(const std::string& sGenre);

} // namespace trackfuse
