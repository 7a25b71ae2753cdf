/*
 * Wraps a libavutil MD5 context that the constructor allocates and initialises, so Update may be
 * called at once, repeatedly, before Final writes out the 16 bytes.
 */
#include "platform/mac/file/Md5.h"

#include <new>

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

namespace trackfuse::ape {

void Md5::Free::operator()(AVMD5* p) const { av_free(p); }

Md5::Md5() : context_(av_md5_alloc()) {
  if (!context_) throw std::bad_alloc();
  av_md5_init(context_.get());
}

void Md5::Update(std::span<const uint8_t> bytes) {
  av_md5_update(context_.get(), bytes.data(), bytes.size());
}

Md5::Digest Md5::Final() {
  Digest digest{};
  av_md5_final(context_.get(), digest.data());
  return digest;
}

} // namespace trackfuse::ape
