/*
 * Serves reads by copying out of a borrowed span, refusing a range that does not lie wholly inside
 * it.
 */
#pragma once
// A ByteSource over bytes the caller keeps alive.

#include <cstring>

#include "platform/mac/file/ByteSource.h"

namespace trackfuse::ape {

class MemoryByteSource final : public ByteSource {
public:
  explicit MemoryByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    // An empty span may hold a null pointer, which memcpy must not receive even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

private:
  std::span<const uint8_t> bytes_;
};

} // namespace trackfuse::ape
