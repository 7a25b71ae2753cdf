/*
 * Reads a list file into join entries, line by line. Each line is trimmed, blank and '#' lines are
 * dropped, and ListLine splits the rest into a path and up to two times. Whether a word is a time
 * or part of a name depends on which files exist at that moment, so the same line can parse
 * differently later.
 */
#include "InputList.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "TimeArgument.h"
#include "UsageError.h"

namespace trackfuse::cli {

namespace {

// getline removes only the newline, so '\r' is here for lists with CRLF line ends.
constexpr const char* kBlanks = " \t\r";

std::string Trimmed(const std::string& sText) {
  const size_t iFirst = sText.find_first_not_of(kBlanks);
  if (iFirst == std::string::npos) return "";
  return sText.substr(iFirst, sText.find_last_not_of(kBlanks) - iFirst + 1);
}

// Whatever exists and is no directory counts, so pipes and devices do too.
bool IsFile(const std::string& sPath) {
  struct stat st {};
  return stat(sPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The text after the last blank, and what is left before it.
std::optional<std::pair<std::string, std::string>> SplitLastWord(const std::string& sText) {
  const size_t iBlank = sText.find_last_of(kBlanks);
  if (iBlank == std::string::npos) return std::nullopt;
  return std::make_pair(Trimmed(sText.substr(0, iBlank)), sText.substr(iBlank + 1));
}

class ListLine {
public:
  ListLine(const std::string& sList, int iLine, std::string sFolder)
      : sWhere_(sList + ":" + std::to_string(iLine)), sFolder_(std::move(sFolder)) {}

  JoinEntry Parse(const std::string& sText) const {
    // The whole line is tried first, so a file called "take 12" is not read as "take" from 12
    // seconds.
    if (IsFile(Resolved(sText))) return {Resolved(sText)};
    // Up to two trailing times: PATH START or PATH START LENGTH.
    std::string sPath = sText;
    std::vector<std::string> times;
    // Times are taken off the end. "a b.wav 0:10 5" loses "5", then "0:10", leaving "a b.wav";
    // inserting at the front keeps the start in times[0].
    while (times.size() < 2) {
      auto split = SplitLastWord(sPath);
      if (!split || split->first.empty() || !LooksLikeTime(split->second)) break;
      sPath = split->first;
      times.insert(times.begin(), split->second);
      // Stops at the first existing file: with a file "mix 10", the line "mix 10 5" keeps its 10
      // in the name.
      if (IsFile(Resolved(sPath))) break;
    }
    JoinEntry entry{Resolved(sPath)};
    if (!times.empty()) entry.msFrom = Time(times[0], 0);
    // At least 1 ms, because EntryLengths takes a length of 0 as having no limit.
    if (times.size() > 1) entry.msLen = Time(times[1], 1);
    return entry;
  }

private:
  std::string Resolved(const std::string& sPath) const {
    // Needs a non-empty path; Read skips empty lines before it gets here.
    return sPath.front() == '/' ? sPath : sFolder_ + sPath;
  }

  int32_t Time(const std::string& sText, int64_t msMin) const {
    const std::optional<int64_t> ms = ParseTimeMs(sText);
    // The upper bound, about 24.8 days, keeps the cast below from overflowing.
    if (!ms || *ms < msMin || *ms > INT32_MAX)
      throw UsageError(sWhere_ + ": invalid time '" + sText +
                       "' (S, M:S or H:M:S with at most 3 decimals; a length above 0)");
    return static_cast<int32_t>(*ms);
  }

  std::string sWhere_;
  std::string sFolder_;
};

std::string FolderOf(const std::string& sPath) {
  const size_t iSlash = sPath.rfind('/');
  return iSlash == std::string::npos ? "" : sPath.substr(0, iSlash + 1);
}

} // namespace

std::vector<JoinEntry> InputList::Read(const std::string& sListPath) {
  struct stat st {};
  // Opening a directory can succeed on Linux, so it is ruled out before the stream is made.
  if (stat(sListPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw UsageError("cannot read the list " + sListPath + ": " + std::strerror(EISDIR));
  std::ifstream file(sListPath);
  if (!file) throw UsageError("cannot read the list " + sListPath + ": " + std::strerror(errno));
  std::vector<JoinEntry> entries;
  std::string sLine;
  // Skipped lines are counted too, so the number in a message is the line's place in the file.
  for (int iLine = 1; std::getline(file, sLine); ++iLine) {
    const std::string sText = Trimmed(sLine);
    if (sText.empty() || sText.front() == '#') continue;
    entries.push_back(ListLine(sListPath, iLine, FolderOf(sListPath)).Parse(sText));
  }
  if (file.bad())
    throw UsageError("cannot read the list " + sListPath + ": " + std::strerror(errno));
  return entries;
}

} // namespace trackfuse::cli
