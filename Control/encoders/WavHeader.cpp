/*
 * Builds the bytes in front of a WAV file's data. The three public renderers differ only in the
 * form name, the sizes and an optional leading chunk, and share one routine that lays out the
 * chunks in order.
 */
#include "Control/encoders/WavHeader.h"

#include <algorithm>

#include "Control/stream/mdlFunctions.h"
#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

// A chunk's size field leaves out its own 8-byte header: 36 - 8 = 28, which is three 64-bit values
// and the 32-bit table count.
constexpr uint32_t kDs64Contents = WavHeader::kDs64ChunkSize - 8;

// The form header, any chunks that go before the format chunk, the format
// chunk and the data chunk's header.
std::vector<uint8_t> HeaderWithSizes(const char* sForm, const std::vector<uint8_t>& leading,
                                     const std::vector<uint8_t>& formatRecord, uint32_t cbRiff,
                                     uint32_t cbData) {
  using namespace endian;
  const auto cbFormat = static_cast<uint32_t>(formatRecord.size());
  // A 16-byte record gives 44 bytes, or 80 with a ds64 chunk leading.
  std::vector<uint8_t> h(WavHeader::SizeFor(cbFormat) + leading.size());
  PutFourCC(&h[0], sForm);
  PutLE32(&h[4], cbRiff);
  PutFourCC(&h[8], "WAVE");
  uint8_t* p = std::copy(leading.begin(), leading.end(), h.data() + 12);
  PutFourCC(p, "fmt ");
  PutLE32(p + 4, cbFormat);
  p = std::copy(formatRecord.begin(), formatRecord.end(), p + 8);
  PutFourCC(p, "data");
  PutLE32(p + 4, cbData);
  return h;
}

// Sizes past 32 bits become the unknown-size mark instead of wrapping to a small, wrong number.
uint32_t Clamped(uint64_t cb) {
  return static_cast<uint32_t>(std::min<uint64_t>(cb, kRiffUnknownSize));
}

} // namespace

std::vector<uint8_t> WavHeader::Render(const std::vector<uint8_t>& formatRecord, uint64_t cbFile) {
  const uint64_t cbHeader = SizeFor(static_cast<uint32_t>(formatRecord.size()));
  // With a 16-byte record and a 1044-byte file, data is 1000 and the RIFF size 1036.
  const uint64_t cbData = cbFile > cbHeader ? cbFile - cbHeader : 0;
  return HeaderWithSizes("RIFF", {}, formatRecord, Clamped(cbFile - 8), Clamped(cbData));
}

std::vector<uint8_t> WavHeader::RenderProvisional(const std::vector<uint8_t>& formatRecord) {
  return HeaderWithSizes("RIFF", {}, formatRecord, kRiffUnknownSize, kRiffUnknownSize);
}

std::vector<uint8_t> WavHeader::RenderRf64(const std::vector<uint8_t>& formatRecord,
                                           uint64_t cbData, uint64_t nSamples) {
  using namespace endian;
  // Counts the ds64 chunk too: 5,000,000,000 data bytes after a 16-byte record make a file of
  // 5,000,000,080 and a form size of 5,000,000,072.
  const uint64_t cbFile = Rf64SizeFor(static_cast<uint32_t>(formatRecord.size())) + cbData;
  std::vector<uint8_t> ds64(kDs64ChunkSize, 0);
  PutFourCC(&ds64[0], "ds64");
  PutLE32(&ds64[4], kDs64Contents);
  PutLE64(&ds64[8], cbFile - 8);
  PutLE64(&ds64[16], cbData);
  PutLE64(&ds64[24], nSamples);
  // The table of other chunks' sizes stays empty: only data needs one.
  return HeaderWithSizes("RF64", ds64, formatRecord, kRiffUnknownSize, kRiffUnknownSize);
}

} // namespace trackfuse
