/*
 * Writes at explicit offsets through pwrite, so earlier bytes can be rewritten without moving a
 * file position. Failed writes, truncations and closes pass through Failed, which saves errno
 * before later calls can change it. A success leaves the saved value as it was.
 */
#include "platform/mac/file/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace trackfuse::ape {

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& sPath, int& iErrno) {
  // Whether this call makes the file decides whether Discard may remove it.
  UniqueFd fd(::open(sPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  const bool bCreated = fd.IsOpen();
  // O_EXCL makes the first open fail with EEXIST when the path is there; only then is it opened
  // again and emptied, with bCreated still false.
  if (!bCreated && errno == EEXIST)
    fd.Reset(::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  struct stat st {};
  if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0) {
    iErrno = errno;
    return nullptr;
  }
  iErrno = 0;
  return std::unique_ptr<OutputFile>(
      new OutputFile(std::move(fd), sPath, bCreated, S_ISREG(st.st_mode)));
}

bool OutputFile::Failed() {
  iErrno_ = errno;
  return false;
}

bool OutputFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!fd_.IsOpen()) {
    errno = EBADF;
    return Failed();
  }
  size_t done = 0;
  // pwrite may take only part: if 6 of 10 bytes went out, the next round writes 4 at offset + 6.
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_.Get(), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so without this Failed would save a stale reason.
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return Failed();
    done += static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::Truncate(uint64_t cbSize) {
  if (!bRegular_) return true;
  int r;
  do {
    r = ::ftruncate(fd_.Get(), static_cast<off_t>(cbSize));
  } while (r != 0 && errno == EINTR);
  return r == 0 || Failed();
}

bool OutputFile::Close() { return fd_.Close() || Failed(); }

void OutputFile::Discard() {
  if (bCreated_ && bRegular_)
    ::unlink(sPath_.c_str());
  else
    Truncate(0);
  fd_.Close();
}

} // namespace trackfuse::ape
