#include "platform/mac/codec/FrameCrc.h"

extern "C" {
#include <libavutil/crc.h>
}

namespace trackfuse::ape {

uint32_t FrameCrc::Crc32(const uint8_t* bytes, size_t count) {
  // libavutil's reflected IEEE table is zlib's CRC-32, given the usual
  // inversion before and after.
  static const AVCRC* const kTable = av_crc_get_table(AV_CRC_32_IEEE_LE);
  return av_crc(kTable, 0xFFFFFFFFu, bytes, count) ^ 0xFFFFFFFFu;
}

uint32_t FrameCrc::Of(const uint8_t* pcm, size_t bytes, int version) {
  const uint32_t crc = Crc32(pcm, bytes);
  return version >= 3900 ? crc >> 1 : crc;
}

} // namespace trackfuse::ape
