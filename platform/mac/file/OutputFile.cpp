/*
 * Writes at explicit offsets while tracking the furthest byte written, so Append is simply a
 * WriteAt at that end and earlier bytes can be patched without moving it.
 */
#include "platform/mac/file/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace trackfuse::ape {

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& sPath) {
  UniqueFd fd(::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.IsOpen()) return nullptr;
  return std::unique_ptr<OutputFile>(new OutputFile(std::move(fd), sPath));
}

bool OutputFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!fd_.IsOpen()) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_.Get(), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  // With size_ 100, 10 bytes at 0 leave it at 100, and 10 at 95 make it 105. A failed write
  // returns before this, leaving size_ unchanged.
  size_ = std::max(size_, offset + bytes.size());
  return true;
}

bool OutputFile::Append(std::span<const uint8_t> bytes) { return WriteAt(size_, bytes); }

bool OutputFile::Close() { return fd_.Close(); }

void OutputFile::Remove() {
  fd_.Close();
  ::unlink(sPath_.c_str());
}

} // namespace trackfuse::ape
