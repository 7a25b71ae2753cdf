#pragma once
// Random access to the bytes of an APE stream, from a file or from memory
// (the fuzz target), so the parser and the reader never care which.

#include <cstddef>
#include <cstdint>
#include <span>

namespace trackfuse::ape {

class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Fills out from offset on; false when any of it lies past the end or the
  // read fails.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
};

} // namespace trackfuse::ape
