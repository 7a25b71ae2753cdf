#pragma once
// A cue sheet as read: one BIN file of raw audio sectors and its tracks.
// Times are in frames (75 a second) from the start of the file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trackfuse::cdrom {

struct CueTrack {
  int nNumber = 0;
  std::optional<int32_t> lIndex00; // start of the pregap held in the file
  int32_t lIndex01 = -1;           // start of the track
  int32_t lPregap = 0;             // silence before the track, not in the file
  int32_t lPostgap = 0;            // silence after it, not in the file
  uint8_t control = 0;             // FLAGS: 1 pre-emphasis, 2 copy permitted, 8 four channels
  std::string sTitle;
  std::string sPerformer;
};

struct CueSheet {
  std::string sFile; // as written after FILE
  std::string sTitle;
  std::string sPerformer;
  std::vector<CueTrack> Tracks;
};

} // namespace trackfuse::cdrom
