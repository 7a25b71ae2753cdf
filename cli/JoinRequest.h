#pragma once
// Everything `trackfuse join` was asked to do, checked and ready to hand to
// the component.

#include <cstdint>
#include <string>
#include <vector>

#include "trackfuse/Records.h"

namespace trackfuse::cli {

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
  bool bQuiet = false;
};

} // namespace trackfuse::cli
