#pragma once
// Ogg Vorbis files for the suites: their pages read with a little parser of
// our own, and the Vorbis tools (oggdec, ogginfo) as oracles.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// An Ogg page as an independent little parser reads it from a file.
struct OggPage {
  size_t offset = 0;
  size_t size = 0;   // header and body
  uint8_t flags = 0; // 1 continued, 2 first, 4 last page of its stream
  int64_t granule = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;
  int packetsEnded = 0; // packets whose last segment is on this page
};
// The pages one after the other from the start of the file; stops at the
// first bytes that are not a whole page.
std::vector<OggPage> OggPages(const Bytes& file);
// The bytes of the pages that carry the first nPackets packets.
size_t OggBytesThroughPacket(const std::vector<OggPage>& pages, int nPackets);

// Decodes an Ogg Vorbis file with oggdec (libvorbisfile) to raw signed
// 16-bit little-endian PCM, trimmed to the stream's last granule position.
Bytes OggdecDecode(const std::string& sPath);

// What ogginfo says of an Ogg file when it warns or fails, empty when clean.
std::string OgginfoProblems(const std::string& sPath);
// The same of an Ogg Opus file, by opusinfo (opus-tools).
std::string OpusinfoProblems(const std::string& sPath);

// One value opusinfo prints for the file's first Opus stream, by its label
// ("Original sample rate", "w/o overhead"): the text after the colon up
// to the next space; empty when it prints none.
std::string OpusinfoValue(const std::string& sPath, const std::string& sLabel);

// The comments of an Ogg Opus file as mutagen (mutagen.oggopus) reads them,
// "KEY=value" a line, keys upper-case.
std::vector<std::string> MutagenOpusComments(const std::string& sPath);

} // namespace trackfuse::test
