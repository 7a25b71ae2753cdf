/*
 * Wraps one descriptor in reads and writes that carry on after a short transfer and retry after
 * EINTR. ReadAt and WriteAt leave the descriptor's own position alone, while Write and Seek move
 * it and mirror it in position_. Both kinds of write raise cbExtent_, and the first system error
 * stays in fault_. Discard belongs before Close, because it needs the open descriptor to recognise
 * its file.
 */
#include "platform/common/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace trackfuse {

std::unique_ptr<OutputFile> OutputFile::CreateOrTruncate(const std::string& sPath) {
  // O_EXCL lets this open succeed only if the call itself made the file, which a separate test for
  // existence could not tell reliably.
  UniqueFd fd(::open(sPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  const bool bCreated = fd.IsOpen();
  // Whatever is there is opened as it is, never made anew. O_CREAT again for
  // a dangling link or a file removed meanwhile: such a file counts as not
  // created, so it is never removed. A file that may only be written is
  // written without reading back.
  if (!bCreated && errno == EEXIST) {
    fd.Reset(::open(sPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.IsOpen() && errno == EACCES)
      fd.Reset(::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  }
  if (!fd.IsOpen()) return nullptr;
  return std::unique_ptr<OutputFile>(new OutputFile(std::move(fd), sPath, bCreated));
}

std::unique_ptr<OutputFile> OutputFile::CreateSeekable(const std::string& sPath) {
  std::unique_ptr<OutputFile> file = CreateOrTruncate(sPath);
  // Seeking by 0 from the current position moves nothing; it only asks whether the descriptor has
  // a position at all.
  if (file && ::lseek(file->fd_.Get(), 0, SEEK_CUR) < 0 && errno == ESPIPE) {
    // Only what was there before is refused: nothing to remove.
    file->fd_.Close();
    // Closing may have changed errno, so the reason is set again for the caller.
    errno = ESPIPE;
    return nullptr;
  }
  return file;
}

std::unique_ptr<OutputFile> OutputFile::OpenExisting(const std::string& sPath) {
  UniqueFd fd(::open(sPath.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd.IsOpen()) return nullptr;
  auto file = std::unique_ptr<OutputFile>(new OutputFile(std::move(fd), sPath, false));
  // The extent starts at the present length, so an edit inside the file does not shrink it: 4
  // bytes written at 40 in a 1000-byte file leave it at 1000.
  uint64_t cb = 0;
  if (file->Size(cb)) file->cbExtent_ = cb;
  return file;
}

OutputFile::OutputFile(UniqueFd fd, std::string sPath, bool bCreated)
    : fd_(std::move(fd)), sPath_(std::move(sPath)), bCreated_(bCreated) {
  struct stat st {};
  // If fstat fails the file counts as not regular, and then Truncate and Discard leave its content
  // and name alone.
  bRegular_ = ::fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode);
  const int flags = ::fcntl(fd_.Get(), F_GETFL);
  bReadable_ = flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

bool OutputFile::Failed() {
  // A later error never replaces the first. EIO stands in when errno is 0, since a fault_ of 0
  // means that nothing failed.
  if (fault_ == 0) fault_ = errno ? errno : EIO;
  return false;
}

void OutputFile::Extend(uint64_t cbEnd) { cbExtent_ = std::max(cbExtent_, cbEnd); }

bool OutputFile::Size(uint64_t& cb) {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0) return Failed();
  cb = static_cast<uint64_t>(st.st_size);
  return true;
}

bool OutputFile::ReadAt(uint64_t at, uint8_t* p, size_t cb) {
  while (cb > 0) {
    const ssize_t n = ::pread(fd_.Get(), p, cb, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed();
    if (n == 0) return false; // the file ends first: not a fault of the file
    p += n, at += static_cast<uint64_t>(n), cb -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::WriteAt(uint64_t at, const uint8_t* p, size_t cb) {
  while (cb > 0) {
    const ssize_t n = ::pwrite(fd_.Get(), p, cb, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failed();
    p += n, at += static_cast<uint64_t>(n), cb -= static_cast<size_t>(n);
    // Raised after each partial write, so bytes that landed before a failure count: 60 of 100
    // bytes written at 50 give an extent of at least 110.
    Extend(at);
  }
  return true;
}

bool OutputFile::Truncate(uint64_t cb) {
  if (!bRegular_) return true;
  if (::ftruncate(fd_.Get(), static_cast<off_t>(cb)) != 0) return Failed();
  // Assigned rather than raised through Extend, since a cut may lower it. The descriptor's
  // position does not move, so a Write that should go on at the new end needs a Seek first.
  cbExtent_ = cb;
  return true;
}

bool OutputFile::Write(const uint8_t* p, size_t cb) {
  while (cb > 0) {
    const ssize_t n = ::write(fd_.Get(), p, cb);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failed();
    p += n, position_ += static_cast<uint64_t>(n), cb -= static_cast<size_t>(n);
    Extend(position_);
  }
  return true;
}

std::optional<uint64_t> OutputFile::Seek(int64_t offset, int whence) {
  const off_t at = ::lseek(fd_.Get(), static_cast<off_t>(offset), whence);
  if (at < 0) {
    Failed();
    return std::nullopt;
  }
  position_ = static_cast<uint64_t>(at);
  return position_;
}

bool OutputFile::Close() { return fd_.Close() || Failed(); }

void OutputFile::Discard() {
  // The calls below may change errno, and the caller may still want the failure that led here.
  const int iSaved = errno;
  struct stat mine {
  }, named{};
  const bool bStillNamed = fd_.IsOpen() && ::fstat(fd_.Get(), &mine) == 0 &&
                           ::stat(sPath_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
                           mine.st_ino == named.st_ino;
  if (bCreated_ && bRegular_ && bStillNamed)
    ::unlink(sPath_.c_str());
  else if (bRegular_ && fd_.IsOpen())
    Truncate(0);
  fd_.Close();
  errno = iSaved;
}

} // namespace trackfuse
