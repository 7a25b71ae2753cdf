#pragma once
// A ByteSource over a file opened for reading.

#include <memory>
#include <string>

#include "platform/common/UniqueFd.h"
#include "platform/mac/file/ByteSource.h"

namespace trackfuse::ape {

class FileByteSource final : public ByteSource {
public:
  // Null when the path cannot be opened as a regular file.
  static std::unique_ptr<FileByteSource> Open(const std::string& sPath);

  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override;

private:
  FileByteSource(UniqueFd fd, uint64_t size) : fd_(std::move(fd)), size_(size) {}
  UniqueFd fd_;
  uint64_t size_;
};

} // namespace trackfuse::ape
