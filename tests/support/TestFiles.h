#pragma once
// Files for the suites: temporary folders, whole-file reads and writes, runs
// of bytes, and limits on what the process may write.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace trackfuse::test {

using Bytes = std::vector<uint8_t>;

// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

Bytes ReadFileBytes(const std::string& sPath);
void WriteFileBytes(const std::string& sPath, const Bytes& bytes);
bool PathExists(const std::string& sPath);
int64_t FileSizeOf(const std::string& sPath);

// The parts one after the other.
Bytes Concat(std::initializer_list<Bytes> parts);
// cbLength bytes from cbFrom on, cut at the end of bytes.
Bytes Slice(const Bytes& bytes, size_t cbFrom, size_t cbLength);
// A little-endian field added at the end.
void AppendLE16(Bytes& bytes, uint16_t v);
void AppendLE32(Bytes& bytes, uint32_t v);

// How many file descriptors this process holds open.
int OpenDescriptorCount();

// While it lives, files this process writes cannot grow past cbLimit bytes:
// writes beyond fail (EFBIG) as on a full disk.
class ScopedFileSizeLimit {
public:
  explicit ScopedFileSizeLimit(uint64_t cbLimit);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
  uint64_t cbOldSoft_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

} // namespace trackfuse::test
