/*
 * Remembers a path's device and inode at construction, then stats the path again to compare both.
 */
#include "Control/join/OutputIdentity.h"

#include <sys/stat.h>

namespace trackfuse {

OutputIdentity::OutputIdentity(const std::string& sPath) : sPath_(sPath) {
  struct stat st;
  if (::stat(sPath_.c_str(), &st) != 0) return;
  bKnown_ = true;
  device_ = st.st_dev;
  inode_ = st.st_ino;
}

bool OutputIdentity::StillAtItsPath() const {
  if (!bKnown_) return true;
  struct stat st;
  // A stat that fails here counts as the file being gone.
  return ::stat(sPath_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

} // namespace trackfuse
