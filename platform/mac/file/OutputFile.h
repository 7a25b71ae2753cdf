#pragma once
// A file being written: created (or truncated) by Create, written at its
// end or over what is there, and either closed or removed.

#include <memory>
#include <span>
#include <string>

#include "platform/common/UniqueFd.h"

namespace trackfuse::ape {

class OutputFile {
public:
  // Null when the path cannot be created.
  static std::unique_ptr<OutputFile> Create(const std::string& sPath);
  ~OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  uint64_t Size() const { return size_; }
  // Appends; false on a short or failed write (a full disk).
  bool Append(std::span<const uint8_t> bytes);
  bool WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  // False when the last writes could not be completed.
  bool Close();
  // Closes and deletes the file.
  void Remove();

private:
  OutputFile(UniqueFd fd, std::string sPath) : fd_(std::move(fd)), sPath_(std::move(sPath)) {}

  UniqueFd fd_;
  std::string sPath_;
  uint64_t size_ = 0;
};

} // namespace trackfuse::ape
