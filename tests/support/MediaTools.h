#pragma once
// sox, ffmpeg, ffprobe and mediainfo as the suites use them: tones made by
// sox, and any file decoded or described by a tool that reads every format.

#include <cstdint>
#include <string>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// Makes a WAV with sox from a synthesized tone (hz and a fifth above it):
// sox -n -r RATE -c CH -b BITS EXTRA.
void SoxTone(const std::string& sPath, uint32_t nRate, uint16_t nChannels, uint16_t nBits,
             double seconds, const std::string& sExtra = "", double hz = 440);

// Decodes any file with ffmpeg to raw little-endian PCM of the given sample
// format ("s16le", "u8", ...), keeping rate and channels unless given.
Bytes FfmpegDecode(const std::string& sPath, const std::string& sFormat = "s16le",
                   uint32_t nRate = 0, uint16_t nChannels = 0);

// What ffmpeg complains of while decoding the whole file; empty when clean.
std::string FfmpegComplaints(const std::string& sPath);

// As FfmpegDecode, the nth audio stream of the file (0 the first).
Bytes FfmpegDecodeAudioStream(const std::string& sPath, int nAudioStream,
                              const std::string& sFormat = "s16le");

// Decodes any file sox reads to raw signed 16-bit samples; sInputOptions go
// before the file (-r 8000 -c 1 for headerless VOX).
Bytes SoxDecode16(const std::string& sPath, const std::string& sInputOptions = "");

struct ProbedStream {
  std::string codec;
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  double durationSeconds = 0;
};
// What ffprobe reads from the first audio stream.
ProbedStream Ffprobe(const std::string& sPath);

// One value ffprobe reports, by its -show_entries name ("format=bit_rate",
// "stream=bit_rate"); empty when it has none.
std::string FfprobeValue(const std::string& sPath, const std::string& sEntry);

// The value of one tag as ffprobe reads it, from the container (MP3's ID3)
// or else the stream (Ogg's comments); lower-case keys ("title",
// "comment"), line breaks and all; empty when there is none.
std::string FfprobeTag(const std::string& sPath, const std::string& sKey);

// One value of a section ("General", "Audio") of what
// `mediainfo --Output=JSON` prints for a file; empty when it has none.
std::string MediainfoValue(const std::string& sPath, const std::string& sSection,
                           const std::string& sKey);

} // namespace trackfuse::test
