/*
 * Builds the bytes of a WAV header around a given format record. RenderProvisional needs no file
 * size, Render takes it; both lay out the fields in HeaderWithSizes, so for one format record the
 * two headers are equally long and one can overwrite the other.
 */
#include "Control/encoders/WavHeader.h"

#include <algorithm>

#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

std::vector<uint8_t> HeaderWithSizes(const std::vector<uint8_t>& formatRecord, uint32_t cbRiff,
                                     uint32_t cbData) {
  using namespace endian;
  const auto cbFormat = static_cast<uint32_t>(formatRecord.size());
  std::vector<uint8_t> h(WavHeader::SizeFor(cbFormat));
  PutFourCC(&h[0], "RIFF");
  PutLE32(&h[4], cbRiff);
  PutFourCC(&h[8], "WAVE");
  PutFourCC(&h[12], "fmt ");
  PutLE32(&h[16], cbFormat);
  std::copy(formatRecord.begin(), formatRecord.end(), h.begin() + 20);
  PutFourCC(&h[20 + cbFormat], "data");
  PutLE32(&h[24 + cbFormat], cbData);
  return h;
}

uint32_t Clamped(uint64_t cb) {
  // The fields hold 32 bits: 5000000000 bytes become 4294967295 instead of wrapping round to
  // 705032704.
  return static_cast<uint32_t>(std::min<uint64_t>(cb, kUnknownSize));
}

} // namespace

std::vector<uint8_t> WavHeader::Render(const std::vector<uint8_t>& formatRecord, uint64_t cbFile) {
  const uint64_t cbHeader = SizeFor(static_cast<uint32_t>(formatRecord.size()));
  // A file no longer than its header has 0 data bytes; without the test this unsigned difference
  // would wrap.
  const uint64_t cbData = cbFile > cbHeader ? cbFile - cbHeader : 0;
  return HeaderWithSizes(formatRecord, Clamped(cbFile - 8), Clamped(cbData));
}

std::vector<uint8_t> WavHeader::RenderProvisional(const std::vector<uint8_t>& formatRecord) {
  return HeaderWithSizes(formatRecord, kUnknownSize, kUnknownSize);
}

} // namespace trackfuse
