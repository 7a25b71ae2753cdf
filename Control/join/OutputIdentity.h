#pragma once
// Which file a path named when the join created it, so that the join can
// tell at its end whether the file it wrote is still there (a folder removed
// or a file put in its place meanwhile).

#include <sys/types.h>

#include <string>

namespace trackfuse {

class OutputIdentity {
public:
  // Taken right after the encoder created sPath; nothing when it cannot be read.
  explicit OutputIdentity(const std::string& sPath);

  // True when the path still names the file it named at creation (or when
  // there was nothing to compare with).
  bool StillAtItsPath() const;

private:
  std::string sPath_;
  bool bKnown_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

} // namespace trackfuse
