#pragma once
// Everything `trackfuse join` was asked to do, checked and ready to hand to
// the component.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Mp3Choices.h"
#include "trackfuse/Records.h"

namespace trackfuse::cli {

// What SetACM takes for names left empty.
inline constexpr const char* kDefaultAcmTag = "PCM";
inline constexpr const char* kDefaultAcmFormat = "44.100 kHz, 16 Bit, Stereo";
// The APE level without --ape-level: normal.
inline constexpr int32_t kDefaultApeLevel = 1;
// libFLAC's level without --flac-level, as `flac` takes it.
inline constexpr int32_t kDefaultFlacLevel = 5;
// The Opus complexity without --opus-complexity: opusenc's.
inline constexpr int32_t kDefaultOpusComplexity = 10;

struct JoinEntry {
  std::string sPath;
  // Milliseconds; 0: from the beginning, to the end.
  int32_t msFrom = 0;
  int32_t msLen = 0;
};

// The destination that stands for standard output.
inline constexpr const char* kStdoutDestination = "/dev/stdout";

struct JoinTags {
  std::string sTitle, sArtist, sAlbum, sYear, sGenre, sComment, sTrack;

  bool Any() const {
    return !(sTitle + sArtist + sAlbum + sYear + sGenre + sComment + sTrack).empty();
  }
};

struct JoinRequest {
  std::vector<JoinEntry> entries;
  std::string sDestination;
  // -o -: the audio goes to standard output, sDestination is kStdoutDestination.
  bool bToStdout = false;
  eJoinTo eTarget = JOIN_TO_WAV;
  JoinTags tags;
  // The join's format for every target but acm; 0 means "as the first input".
  int32_t lSampleRate = 0;
  int16_t nChannels = 0;
  // WAV target; 0 means "as the first input".
  int16_t nBitsPerSample = 0;
  bool bNoHeader = false;
  // ACM target: texts the tag's and the format's names contain; empty
  // means the default.
  std::string sAcmTag;
  std::string sAcmFormat;
  // MP3 target.
  Mp3Choices mp3;
  // Ogg Vorbis target: a quality 0..10 (fractions too) or a nominal bit rate
  // in kbit/s; neither means the encoder's default (quality 4).
  std::optional<float> fOggQuality;
  std::optional<int32_t> lOggBitrate;
  // WMA target: indices into `trackfuse codecs wma`; a format left out is
  // chosen for the first input.
  std::optional<int32_t> lWmaCodec;
  std::optional<int32_t> lWmaFormat;
  // Opus target, in the component's terms (SetOpus): a bit rate in kbit/s
  // (0: as opusenc chooses), the mode, the complexity and the application.
  int32_t lOpusBitrate = 0;
  int32_t lOpusMode = 0;
  int32_t lOpusComplexity = kDefaultOpusComplexity;
  int32_t lOpusApplication = 0;
  // APE target: the component's level, 0 (fast) to 4 (insane).
  int32_t lApeLevel = kDefaultApeLevel;
  // FLAC target: libFLAC's level, 0 to 8.
  int32_t lFlacLevel = kDefaultFlacLevel;
  // CUE/BIN images served as drives during the join, so that track files of
  // their discs join like files.
  std::vector<std::string> cdImages;
  bool bQuiet = false;
  // Inputs that do not open are reported and left out instead of stopping
  // the join before it starts.
  bool bKeepGoing = false;
  bool bNoClobber = false;
  bool bVerbose = false;

  std::string AcmTag() const { return sAcmTag.empty() ? kDefaultAcmTag : sAcmTag; }
  std::string AcmFormat() const { return sAcmFormat.empty() ? kDefaultAcmFormat : sAcmFormat; }
};

} // namespace trackfuse::cli
