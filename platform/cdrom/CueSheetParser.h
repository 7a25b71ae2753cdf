#pragma once
// Reads the cue sheets ripping tools write for a disc image: FILE ... BINARY,
// TRACK nn AUDIO, INDEX, PREGAP, POSTGAP, FLAGS, REM, TITLE, PERFORMER and
// the other CD-TEXT and catalogue lines (read past). What a virtual drive
// cannot serve (other file types, data tracks, more than one file) is
// refused with the line that says so.

#include <string>
#include <string_view>

#include "platform/cdrom/CueSheet.h"

namespace trackfuse::cdrom {

struct CueParseResult {
  bool bOk = false;
  std::string sError; // "line 4: ..." when not ok
  CueSheet sheet;
};

class CueSheetParser {
public:
  static CueParseResult Parse(std::string_view text);
};

} // namespace trackfuse::cdrom
