#pragma once
// MD5 (RFC 1321), fed in pieces: the checksum an APE descriptor carries.

#include <array>
#include <cstdint>
#include <span>

namespace trackfuse::ape {

class Md5 {
public:
  using Digest = std::array<uint8_t, 16>;

  void Update(std::span<const uint8_t> bytes);
  // The digest of everything fed; the object is spent afterwards.
  Digest Final();

private:
  void Transform(const uint8_t* block);

  std::array<uint32_t, 4> state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  std::array<uint8_t, 64> pending_{};
  uint64_t cbTotal_ = 0;
};

} // namespace trackfuse::ape
