#pragma once
// MD5, fed in pieces (nettle's): the checksum an APE descriptor carries.

#include <nettle/md5.h>

#include <array>
#include <cstdint>
#include <span>

namespace trackfuse::ape {

class Md5 {
public:
  using Digest = std::array<uint8_t, MD5_DIGEST_SIZE>;

  Md5();
  void Update(std::span<const uint8_t> bytes);
  // The digest of everything fed; the object starts afresh afterwards.
  Digest Final();

private:
  md5_ctx context_{};
};

} // namespace trackfuse::ape
