#include "Control/encoders/OggStreamSeal.h"

#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "Control/tags/FileSpace.h"
#include "Control/tags/mdlID3Tags.h"

namespace trackfuse {

namespace {

constexpr size_t kHeaderSize = 27;
constexpr size_t kFlagsAt = 5;
constexpr size_t kCrcAt = 22;
constexpr size_t kSegmentCountAt = 26;
constexpr uint8_t kLastPage = 4;

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    table[i] = crc;
  }
  return table;
}

uint32_t LittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLittleEndian32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One whole page read from the file, checked against its checksum.
struct Page {
  int64_t lOffset = 0;
  std::vector<uint8_t> bytes;

  size_t SegmentCount() const { return bytes[kSegmentCountAt]; }
  const uint8_t* Lacing() const { return bytes.data() + kHeaderSize; }
  // Segments up to the end of the last packet that ends on this page; 0
  // when none does.
  size_t SegmentsOfWholePackets() const {
    size_t n = SegmentCount();
    while (n > 0 && Lacing()[n - 1] == 255)
      --n;
    return n;
  }
};

bool ReadPage(FileRecord& file, int64_t lOffset, Page& page) {
  page.lOffset = lOffset;
  page.bytes.resize(kHeaderSize);
  if (FileRead(file, page.bytes.data(), kHeaderSize) != static_cast<int32_t>(kHeaderSize) ||
      std::memcmp(page.bytes.data(), "OggS", 4) != 0 || page.bytes[4] != 0)
    return false;
  const size_t nSegments = page.SegmentCount();
  page.bytes.resize(kHeaderSize + nSegments);
  if (FileRead(file, page.bytes.data() + kHeaderSize, static_cast<int32_t>(nSegments)) !=
      static_cast<int32_t>(nSegments))
    return false;
  const size_t cbBody = std::accumulate(page.Lacing(), page.Lacing() + nSegments, size_t{0});
  const size_t cbHead = page.bytes.size();
  page.bytes.resize(cbHead + cbBody);
  if (FileRead(file, page.bytes.data() + cbHead, static_cast<int32_t>(cbBody)) !=
      static_cast<int32_t>(cbBody))
    return false;
  const uint32_t crc = LittleEndian32(page.bytes.data() + kCrcAt);
  PutLittleEndian32(page.bytes.data() + kCrcAt, 0);
  return OggStreamSeal::PageCrc(page.bytes.data(), page.bytes.size()) == crc;
}

// The page cut after its last whole packet, marked last, checksummed anew.
std::vector<uint8_t> LastPageOf(const Page& page) {
  const size_t nSegments = page.SegmentsOfWholePackets();
  const size_t cbBody = std::accumulate(page.Lacing(), page.Lacing() + nSegments, size_t{0});
  const size_t cbOldHead = kHeaderSize + page.SegmentCount();
  std::vector<uint8_t> last(page.bytes.begin(), page.bytes.begin() + kHeaderSize + nSegments);
  last.insert(last.end(), page.bytes.begin() + cbOldHead, page.bytes.begin() + cbOldHead + cbBody);
  last[kSegmentCountAt] = static_cast<uint8_t>(nSegments);
  last[kFlagsAt] |= kLastPage;
  PutLittleEndian32(last.data() + kCrcAt, 0);
  PutLittleEndian32(last.data() + kCrcAt, OggStreamSeal::PageCrc(last.data(), last.size()));
  return last;
}

} // namespace

uint32_t OggStreamSeal::PageCrc(const uint8_t* p, size_t cb) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t crc = 0;
  for (size_t i = 0; i < cb; ++i)
    crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
  return crc;
}

int64_t OggStreamSeal::Seal(FileRecord& file, bool& bWritten) {
  bWritten = true;
  if (FileSeek(file, 0, FILE_BEGIN) != 0) return 0;
  // The last page on which a packet ends: the stream ends there.
  Page page, cutPage;
  bool bFound = false;
  for (int64_t lOffset = 0; ReadPage(file, lOffset, page);) {
    lOffset += static_cast<int64_t>(page.bytes.size());
    if (page.SegmentsOfWholePackets() == 0) continue;
    std::swap(cutPage, page);
    bFound = true;
  }
  if (!bFound) {
    if (IsOrdinaryFile(file)) FileSpace::Truncate(file, 0);
    return 0;
  }
  const std::vector<uint8_t> last = LastPageOf(cutPage);
  const auto cbLast = static_cast<int32_t>(last.size());
  const int64_t cbEnd = cutPage.lOffset + cbLast;
  // Cut first: the page rewritten in place then needs no room past it.
  if (IsOrdinaryFile(file)) FileSpace::Truncate(file, cbEnd);
  bWritten = FileSeek(file, cutPage.lOffset, FILE_BEGIN) == cutPage.lOffset &&
             FileWrite(file, last.data(), cbLast) == cbLast && FileFlush(file) == 0;
  return cbEnd;
}

} // namespace trackfuse
