/*
 * Copies standard input into a temporary file within the constructor, so the object either holds
 * the complete copy or is never made. The path leads through the open descriptor fd_, so it is
 * good only while the object lives.
 */
#include "StdinSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace trackfuse::cli {

namespace {

std::runtime_error SystemError(const std::string& sWhat) {
  // Uses errno, so call it before anything else can change that.
  return std::runtime_error("standard input: " + sWhat + ": " + std::strerror(errno));
}

} // namespace

StdinSpool::StdinSpool() {
  // Else the copy would take descriptor 0 and read itself.
  if (fcntl(STDIN_FILENO, F_GETFD) < 0) throw SystemError("cannot read");
  const char* szDir = std::getenv("TMPDIR");
  std::string sTemplate = std::string(szDir && *szDir ? szDir : "/tmp") + "/trackfuse-stdin-XXXXXX";
  // mkstemp writes the final name over the X's, hence the writable data().
  fd_ = mkstemp(sTemplate.data());
  if (fd_ < 0)
    throw SystemError("cannot create its copy in " + sTemplate.substr(0, sTemplate.rfind('/')));
  unlink(sTemplate.c_str());
  sPath_ = "/proc/self/fd/" + std::to_string(fd_);
  try {
    CopyStdin();
  } catch (...) {
    // The destructor doesn't run when the constructor throws, so the descriptor is closed here.
    close(fd_);
    throw;
  }
}

StdinSpool::~StdinSpool() { close(fd_); }

void StdinSpool::CopyStdin() {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t cbRead = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (cbRead == 0) return;
    if (cbRead < 0) {
      if (errno == EINTR) continue;
      throw SystemError("cannot read");
    }
    // write may take only part of the block; the loop carries on from where it stopped.
    for (ssize_t cbDone = 0; cbDone < cbRead;) {
      const ssize_t cbWritten =
          write(fd_, buffer.data() + cbDone, static_cast<size_t>(cbRead - cbDone));
      if (cbWritten < 0) {
        if (errno == EINTR) continue;
        throw SystemError("cannot write its copy");
      }
      cbDone += cbWritten;
    }
  }
}

} // namespace trackfuse::cli
