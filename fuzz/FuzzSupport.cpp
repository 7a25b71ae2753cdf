/*
 * Gives a fuzz target a scratch folder, created on first use and removed at normal exit, and a
 * helper that replaces a file's whole contents.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace trackfuse::fuzz {

const ScratchDir& ScratchDir::Get() {
  static const ScratchDir dir;
  return dir;
}

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trackfuse-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool WriteWholeFile(const std::string& sPath, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(sPath.c_str(), "wb");
  if (!f) return false;
  // No bytes means no fwrite, so data may be null then. The fclose result counts too, because
  // buffered bytes may fail to reach the file only there.
  const bool bOk = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && bOk;
}

} // namespace trackfuse::fuzz
