/*
 * Finds out, before a join, which inputs open and what format and duration they have. Each input
 * first passes a check by the system, then is opened through the component; a failure at either
 * step is kept as text in its record, and the survey goes on with the next input.
 */
#include "InputSurvey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "OpenedInput.h"
#include "platform/blocks/CdTrackFile.h"

namespace trackfuse::cli {

namespace {

// Closes the descriptor it was given.
class ReadHandle {
public:
  explicit ReadHandle(const std::string& sPath) : fd_(open(sPath.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadHandle() {
    if (fd_ >= 0) close(fd_);
  }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  int Fd() const { return fd_; }

private:
  int fd_;
};

// Why the system will not let the file be read; empty when it will.
std::string SystemProblem(const std::string& sPath) {
  struct stat st {};
  if (stat(sPath.c_str(), &st) != 0) return std::strerror(errno);
  // Tested before opening, since a read-only open succeeds on a directory.
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  ReadHandle handle(sPath);
  if (handle.Fd() < 0) return std::strerror(errno);
  return "";
}

bool IsCdTrackFile(const std::string& sPath) {
  ReadHandle handle(sPath);
  // One byte more than a track file holds, so that a longer file gives a longer read and fails the
  // size test below.
  std::array<uint8_t, CdTrackFile::kBytes + 1> bytes{};
  const ssize_t cRead = handle.Fd() < 0 ? -1 : read(handle.Fd(), bytes.data(), bytes.size());
  return cRead == static_cast<ssize_t>(CdTrackFile::kBytes) &&
         CdTrackFile::Parse(std::span(bytes.data(), CdTrackFile::kBytes)).has_value();
}

// The component read the file and found nothing it decodes.
std::string DecoderProblem(const std::string& sPath) {
  struct stat st {};
  // Only a regular file's size tells that it is empty; a pipe can report 0 and still hold data.
  if (stat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
    return "an empty file";
  if (IsCdTrackFile(sPath))
    return "a track of a disc that is in no drive; serve its disc image with --cd-image CUE";
  return "not audio this program reads";
}

SurveyedInput Survey(IAudioJoin& join, ReportingEvents& events, const std::string& sPath) {
  SurveyedInput input;
  input.sPath = sPath;
  // Asked first so that a missing or forbidden file gets the system's own reason, not a decoder's.
  input.sProblem = SystemProblem(sPath);
  if (!input.sProblem.empty()) return input;
  OpenedInput opened(join, events, sPath);
  if (!opened.IsOpen()) {
    input.sProblem = DecoderProblem(sPath);
    return input;
  }
  // Set only here, so a record with bOpen false has its problem text and no format values.
  input.bOpen = true;
  input.lSampleRate = join.Info_Samplerate();
  input.nChannels = join.Info_Channels();
  input.nBitsPerSample = join.Info_BitsPerSample();
  input.lFormatTag = join.Info_FormatTag();
  input.msDuration = join.Info_Duration();
  return input;
}

} // namespace

std::vector<SurveyedInput> InputSurvey::Take(IAudioJoin& join, ReportingEvents& events,
                                             const std::vector<JoinEntry>& entries) {
  // One record per entry, even for failures and repeated paths, because EntryLengths pairs the two
  // lists by index.
  std::vector<SurveyedInput> inputs;
  for (const JoinEntry& entry : entries)
    inputs.push_back(Survey(join, events, entry.sPath));
  return inputs;
}

} // namespace trackfuse::cli
