/*
 * Hashes pieces in call order through one nettle context, which md5_digest itself resets, so Final
 * needs no md5_init.
 */
#include "platform/mac/file/Md5.h"

namespace trackfuse::ape {

Md5::Md5() { md5_init(&context_); }

void Md5::Update(std::span<const uint8_t> bytes) {
  md5_update(&context_, bytes.size(), bytes.data());
}

Md5::Digest Md5::Final() {
  Digest digest{};
  md5_digest(&context_, digest.size(), digest.data());
  return digest;
}

} // namespace trackfuse::ape
