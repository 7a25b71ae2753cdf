#include "Control/tags/FileSpace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace trackfuse {

bool FileSpace::Reserve(FileRecord& file, int64_t cbSize) {
  const int64_t cbOld = FileSize(file);
  if (cbOld < 0) return false;
  if (cbSize <= cbOld) return true;
  int error;
  do {
    error = ::posix_fallocate(file.Handle, 0, static_cast<off_t>(cbSize));
  } while (error == EINTR);
  if (error == 0) return true;
  // Where the file system cannot allocate, the C library writes the blocks
  // itself and may stop part way: the file goes back to its old end.
  FileTruncate(file, cbOld);
  return false;
}

} // namespace trackfuse
