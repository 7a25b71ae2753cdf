/*
 * Opens a regular file, records its size once and serves reads at explicit offsets, each checked
 * against that recorded size before the descriptor is touched.
 */
#include "platform/mac/file/FileByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace trackfuse::ape {

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& sPath) {
  UniqueFd fd(::open(sPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) return nullptr;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::unique_ptr<FileByteSource>(
      new FileByteSource(std::move(fd), static_cast<uint64_t>(st.st_size)));
}

bool FileByteSource::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  // Subtracting instead of adding avoids wraparound: with size 10 and offset 8, at most 2 bytes
  // pass.
  if (offset > size_ || out.size() > size_ - offset) return false;
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd_.Get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended early, for instance truncated since Open.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

} // namespace trackfuse::ape
