#pragma once
// MD5, fed in pieces (libavutil's): the checksum an APE descriptor carries.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

struct AVMD5;

namespace trackfuse::ape {

class Md5 {
public:
  using Digest = std::array<uint8_t, 16>;

  // Throws std::bad_alloc when the context cannot be had.
  Md5();
  void Update(std::span<const uint8_t> bytes);
  // The digest of everything fed; the object is spent afterwards.
  Digest Final();

private:
  struct Free {
    void operator()(AVMD5* p) const;
  };
  std::unique_ptr<AVMD5, Free> context_;
};

} // namespace trackfuse::ape
