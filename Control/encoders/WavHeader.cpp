#include "Control/encoders/WavHeader.h"

#include <algorithm>

#include "platform/common/Endian.h"

namespace trackfuse {

std::vector<uint8_t> WavHeader::Render(const std::vector<uint8_t>& formatRecord, uint64_t cbFile) {
  using namespace endian;
  const auto cbFormat = static_cast<uint32_t>(formatRecord.size());
  std::vector<uint8_t> h(SizeFor(cbFormat));
  const uint64_t cbData = cbFile > h.size() ? cbFile - h.size() : 0;
  PutFourCC(&h[0], "RIFF");
  PutLE32(&h[4], static_cast<uint32_t>(std::min<uint64_t>(cbFile - 8, 0xFFFFFFFFull)));
  PutFourCC(&h[8], "WAVE");
  PutFourCC(&h[12], "fmt ");
  PutLE32(&h[16], cbFormat);
  std::copy(formatRecord.begin(), formatRecord.end(), h.begin() + 20);
  PutFourCC(&h[20 + cbFormat], "data");
  PutLE32(&h[24 + cbFormat], static_cast<uint32_t>(std::min<uint64_t>(cbData, 0xFFFFFFFFull)));
  return h;
}

} // namespace trackfuse
