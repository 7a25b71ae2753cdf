#pragma once
// Standard input read once into a temporary file, so that `-` can be an
// input the component opens, seeks and reads like any file. The file is
// made in $TMPDIR (or /tmp) and removed at once, held open by this object:
// nothing is left behind however the command ends. Path() names it through
// /proc/self/fd, without an extension, so the component picks the decoder by
// what the bytes say.

#include <string>

namespace trackfuse::cli {

class StdinSpool {
public:
  // Throws std::runtime_error when the file cannot be made or written, or
  // standard input cannot be read.
  StdinSpool();
  ~StdinSpool();
  StdinSpool(const StdinSpool&) = delete;
  StdinSpool& operator=(const StdinSpool&) = delete;

  const std::string& Path() const { return sPath_; }

private:
  void CopyStdin();

  int fd_ = -1;
  std::string sPath_;
};

} // namespace trackfuse::cli
