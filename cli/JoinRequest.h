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

struct JoinEntry {
  std::string sPath;
  // 0: from the beginning, to the end.
  int32_t lFromSecs = 0;
  int32_t lLenSecs = 0;
};

struct JoinTags {
  std::string sTitle, sArtist, sAlbum, sYear, sGenre, sComment, sTrack;

  bool Any() const {
    return !(sTitle + sArtist + sAlbum + sYear + sGenre + sComment + sTrack).empty();
  }
};

struct JoinRequest {
  std::vector<JoinEntry> entries;
  std::string sDestination;
  eJoinTo eTarget = JOIN_TO_WAV;
  JoinTags tags;
  // WAV target; 0 means "as the first input".
  int32_t lSampleRate = 0;
  int16_t nChannels = 0;
  int16_t nBitsPerSample = 0;
  bool bNoHeader = false;
  // ACM target: texts the tag's and the format's names contain; empty
  // means the default.
  std::string sAcmTag;
  std::string sAcmFormat;
  // MP3 target.
  Mp3Choices mp3;
  // Ogg Vorbis target: a quality 0..10 or a nominal bit rate in kbit/s;
  // neither means the encoder's default (quality 4).
  std::optional<int32_t> lOggQuality;
  std::optional<int32_t> lOggBitrate;
  // WMA target: indices into `trackfuse codecs wma`; a format left out is
  // chosen for the first input.
  std::optional<int32_t> lWmaCodec;
  std::optional<int32_t> lWmaFormat;
  // APE target: the component's level, 0 (fast) to 4 (insane).
  int32_t lApeLevel = kDefaultApeLevel;
  bool bQuiet = false;

  std::string AcmTag() const { return sAcmTag.empty() ? kDefaultAcmTag : sAcmTag; }
  std::string AcmFormat() const { return sAcmFormat.empty() ? kDefaultAcmFormat : sAcmFormat; }
};

} // namespace trackfuse::cli
