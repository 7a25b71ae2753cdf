#pragma once
// What every fuzz target needs to hand its bytes to code that reads files.

#include <cstddef>
#include <cstdint>
#include <string>

namespace trackfuse::fuzz {

// A private folder for this process (under TMPDIR, else /tmp), removed with
// its files at exit. Inputs are rewritten in place for every run.
class ScratchDir {
public:
  static const ScratchDir& Get();
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  ScratchDir();
  ~ScratchDir();
  std::string path_;
};

// Replaces the file at sPath with the given bytes; false when that fails.
bool WriteWholeFile(const std::string& sPath, const uint8_t* data, size_t size);

} // namespace trackfuse::fuzz
