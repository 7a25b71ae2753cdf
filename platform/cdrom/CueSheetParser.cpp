/*
 * Turns the text of a cue sheet into a CueSheet, or into an error that names the line at fault
 * where there is one. Run cuts the text at newlines, has each line split into words and passes
 * them to Line, which picks a handler by the first word. The handlers build on what earlier lines
 * left behind, so FILE has to come before TRACK, and TRACK before INDEX or a gap. The first error
 * ends the loop; without one, Finish checks what can be judged only at the end.
 */
#include "platform/cdrom/CueSheetParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "platform/cdrom/CueTokenizer.h"
#include "platform/cdrom/Msf.h"

namespace trackfuse::cdrom {

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Six characters at most, so the value fits an int. from_chars has to use up the whole string:
// "12a" fails there, while "-1" parses and falls to the range check.
bool ParseNumber(const std::string& s, int maxValue, int& value) {
  if (s.empty() || s.size() > 6) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && value >= 0 && value <= maxValue;
}

// mm:ss:ff in frames.
bool ParseTime(const std::string& s, int32_t& lFrames) {
  // Exactly two colons are required. "01:02:03" gives 1 * 4500 + 2 * 75 + 3 = 4653 frames; 60
  // seconds or 75 frames are refused.
  const size_t c1 = s.find(':');
  const size_t c2 = c1 == std::string::npos ? c1 : s.find(':', c1 + 1);
  if (c2 == std::string::npos || s.find(':', c2 + 1) != std::string::npos) return false;
  int m = 0, sec = 0, f = 0;
  if (!ParseNumber(s.substr(0, c1), 999, m) ||
      !ParseNumber(s.substr(c1 + 1, c2 - c1 - 1), 59, sec) || !ParseNumber(s.substr(c2 + 1), 74, f))
    return false;
  lFrames = FramesOf(m, sec, f);
  return true;
}

// Lines that describe the disc for people or other programs; a drive has no
// use for them.
const std::set<std::string>& IgnoredCommands() {
  static const std::set<std::string> commands = {"REM",        "CATALOG",  "CDTEXTFILE", "ISRC",
                                                 "SONGWRITER", "COMPOSER", "ARRANGER",   "MESSAGE",
                                                 "DISC_ID",    "GENRE",    "UPC_EAN"};
  return commands;
}

// Good for one text: Run moves the result out when it returns.
class Reader {
public:
  CueParseResult Run(std::string_view text) {
    // A byte order mark some tools put first.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t pos = 0;
    // With <= a text that is empty or ends in a newline yields one last empty line, which Line
    // passes over.
    while (pos <= text.size() && result_.sError.empty()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      ++lineNumber_;
      Line(CueTokenizer::Split(text.substr(pos, end - pos)));
      pos = end + 1;
    }
    if (result_.sError.empty()) Finish();
    result_.bOk = result_.sError.empty();
    return std::move(result_);
  }

private:
  // Keeps the first error. lineNumber_ is raised before a line is handled, so it counts from 1 and
  // names the line being read.
  void Fail(const std::string& sWhy) {
    if (result_.sError.empty())
      result_.sError = "line " + std::to_string(lineNumber_) + ": " + sWhy;
  }
  void FailAtEnd(const std::string& sWhy) {
    if (result_.sError.empty()) result_.sError = sWhy;
  }

  // The track that lines now apply to, null before the first TRACK. Appending a track can move the
  // vector, so handlers fetch the pointer anew instead of keeping it.
  CueTrack* Current() { return sheet().Tracks.empty() ? nullptr : &sheet().Tracks.back(); }
  CueSheet& sheet() { return result_.sheet; }

  void Line(const std::vector<std::string>& words) {
    if (words.empty()) return;
    const std::string command = Upper(words[0]);
    if (IgnoredCommands().count(command)) return;
    if (command == "FILE") return File(words);
    if (command == "TRACK") return Track(words);
    if (command == "INDEX") return Index(words);
    if (command == "PREGAP" || command == "POSTGAP") return Gap(command, words);
    if (command == "FLAGS") return Flags(words);
    if (command == "TITLE" || command == "PERFORMER") return Text(command, words);
    Fail("unknown command " + words[0]);
  }

  void File(const std::vector<std::string>& words) {
    if (words.size() != 3) return Fail("FILE needs a name and a type");
    if (bHaveFile_) return Fail("more than one FILE: only a single BIN image can be served");
    const std::string type = Upper(words[2]);
    if (type != "BINARY")
      return Fail("FILE of type " + words[2] +
                  ": only BINARY (raw little-endian sectors) can be served");
    // DiscImage looks at the first character of this name, so an empty one (FILE "" BINARY) must
    // not get through.
    if (words[1].empty()) return Fail("FILE without a name");
    sheet().sFile = words[1];
    bHaveFile_ = true;
  }

  void Track(const std::vector<std::string>& words) {
    if (!bHaveFile_) return Fail("TRACK before FILE");
    if (words.size() != 3) return Fail("TRACK needs a number and a mode");
    int n = 0;
    if (!ParseNumber(words[1], 99, n) || n < 1) return Fail("bad track number " + words[1]);
    // Numbers start at 1 and rise without gaps: after track 2 only 3 is accepted.
    const int expected = sheet().Tracks.empty() ? 1 : sheet().Tracks.back().nNumber + 1;
    if (n != expected)
      return Fail("track " + words[1] + " out of order: expected " + std::to_string(expected));
    if (Upper(words[2]) != "AUDIO")
      return Fail("track " + words[1] + " is " + words[2] + ": only AUDIO tracks can be served");
    CueTrack track;
    track.nNumber = n;
    sheet().Tracks.push_back(track);
    // Index numbers start over with each track, but lastIndexFrames_ is kept: a track may not
    // begin before the last index of the one ahead of it.
    lastIndex_ = -1;
  }

  void Index(const std::vector<std::string>& words) {
    CueTrack* track = Current();
    if (!track) return Fail("INDEX outside a track");
    int n = 0;
    int32_t lFrames = 0;
    if (words.size() != 3 || !ParseNumber(words[1], 99, n)) return Fail("bad INDEX number");
    if (!ParseTime(words[2], lFrames)) return Fail("bad time " + words[2] + " (mm:ss:ff)");
    // Refuses a repeated number as well as a step back; 01 followed by 03 passes.
    if (n <= lastIndex_) return Fail("INDEX " + words[1] + " out of order");
    if (lFrames < lastIndexFrames_)
      return Fail("INDEX " + words[1] + " lies before the previous one");
    if (n == 0) track->lIndex00 = lFrames;
    if (n == 1) track->lIndex01 = lFrames;
    if (n > 1 && track->lIndex01 < 0) return Fail("INDEX " + words[1] + " before INDEX 01");
    lastIndex_ = n;
    lastIndexFrames_ = lFrames;
  }

  void Gap(const std::string& command, const std::vector<std::string>& words) {
    CueTrack* track = Current();
    if (!track) return Fail(command + " outside a track");
    int32_t lFrames = 0;
    if (words.size() != 2 || !ParseTime(words[1], lFrames)) return Fail("bad " + command + " time");
    if (command == "PREGAP") {
      if (lastIndex_ >= 0) return Fail("PREGAP after INDEX");
      track->lPregap = lFrames;
    } else {
      if (track->lIndex01 < 0) return Fail("POSTGAP before INDEX 01");
      track->lPostgap = lFrames;
    }
  }

  void Flags(const std::vector<std::string>& words) {
    CueTrack* track = Current();
    if (!track) return Fail("FLAGS outside a track");
    // Bits are ORed in, so several FLAGS lines add up. SCMS is accepted but sets no bit.
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string flag = Upper(words[i]);
      if (flag == "PRE")
        track->control |= 0x1;
      else if (flag == "DCP")
        track->control |= 0x2;
      else if (flag == "4CH")
        track->control |= 0x8;
      else if (flag != "SCMS")
        return Fail("unknown flag " + words[i]);
    }
  }

  void Text(const std::string& command, const std::vector<std::string>& words) {
    if (words.size() < 2) return Fail(command + " without a text");
    // An unquoted text arrives as several words and is joined with single spaces, so runs of
    // blanks shrink to one.
    std::string sText = words[1];
    for (size_t i = 2; i < words.size(); ++i)
      sText += " " + words[i];
    CueTrack* track = Current();
    // Before the first TRACK the text belongs to the disc, afterwards to the latest track.
    std::string& target = command == "TITLE" ? (track ? track->sTitle : sheet().sTitle)
                                             : (track ? track->sPerformer : sheet().sPerformer);
    target = sText;
  }

  // These gaps show only once no more lines can follow, so the errors carry no line number.
  void Finish() {
    if (!bHaveFile_) return FailAtEnd("no FILE");
    if (sheet().Tracks.empty()) return FailAtEnd("no TRACK");
    for (const CueTrack& track : sheet().Tracks)
      if (track.lIndex01 < 0)
        return FailAtEnd("track " + std::to_string(track.nNumber) + " has no INDEX 01");
  }

  CueParseResult result_;
  int lineNumber_ = 0;
  bool bHaveFile_ = false;
  // Last INDEX number of the current track, -1 while it has none.
  int lastIndex_ = -1;
  int32_t lastIndexFrames_ = 0;
};

} // namespace

CueParseResult CueSheetParser::Parse(std::string_view text) { return Reader().Run(text); }

} // namespace trackfuse::cdrom
