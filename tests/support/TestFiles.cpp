/*
 * Provides scratch directories, whole-file reads and writes, byte-run helpers and a limit on file
 * size. TempDir and ScopedFileSizeLimit undo their effect in the destructor, so both last as long
 * as the object's scope. The size limit and the signal handling belong to the whole process, not
 * just to the code in that scope.
 */
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/common/Endian.h"

namespace trackfuse::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "trackfuse-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
  // path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing file system errors, which must not
  // leave a destructor.
  std::filesystem::remove_all(path_, ec);
}

Bytes ReadFileBytes(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  // A file that cannot be opened gives an empty result, the same as an empty file.
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void WriteFileBytes(const std::string& sPath, const Bytes& bytes) {
  std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool PathExists(const std::string& sPath) {
  struct stat st;
  return stat(sPath.c_str(), &st) == 0;
}

int64_t FileSizeOf(const std::string& sPath) {
  struct stat st;
  // -1 tells a missing file from an empty one, whose size is 0.
  return stat(sPath.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Slice(const Bytes& bytes, size_t cbFrom, size_t cbLength) {
  // The start is clamped first so that the subtraction below cannot wrap. Of 10 bytes, from 8 with
  // length 5 gives the last 2, and from 12 gives none.
  cbFrom = std::min(cbFrom, bytes.size());
  cbLength = std::min(cbLength, bytes.size() - cbFrom);
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(cbFrom);
  return Bytes(first, first + static_cast<std::ptrdiff_t>(cbLength));
}

void AppendLE16(Bytes& bytes, uint16_t v) {
  // Resize first and take the address afterwards, as growing may move the storage.
  bytes.resize(bytes.size() + 2);
  endian::PutLE16(&bytes[bytes.size() - 2], v);
}

void AppendLE32(Bytes& bytes, uint32_t v) {
  bytes.resize(bytes.size() + 4);
  endian::PutLE32(&bytes[bytes.size() - 4], v);
}

int OpenDescriptorCount() {
  int n = 0;
  // The descriptor opened to list the directory is counted too, so compare two counts instead of
  // relying on one.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t cbLimit) {
  // Without this the first write past the limit ends the process.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  cbOldSoft_ = limit.rlim_cur;
  // Only the soft limit changes; the hard limit stays, which lets the destructor raise the soft
  // one again.
  limit.rlim_cur = cbLimit;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "cannot limit the file size";
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // The limit goes back before the signal handler, so no write can meet the low limit with the old
  // handler in place. Nested objects must end in reverse order.
  limit.rlim_cur = cbOldSoft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler_);
}

} // namespace trackfuse::test
