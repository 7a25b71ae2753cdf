#include "Control/encoders/OggStreamSeal.h"

#include <cstring>
#include <numeric>
#include <vector>

#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

constexpr size_t kHeaderSize = 27;
constexpr size_t kFlagsAt = 5;
constexpr size_t kCrcAt = 22;
constexpr size_t kSegmentCountAt = 26;
constexpr uint8_t kLastPage = 4;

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

// Sets the checksum of the page in bytes, as the library computes it.
void SetChecksum(std::vector<uint8_t>& bytes, const OggStreamBinding& ogg) {
  const size_t cbHead = kHeaderSize + bytes[kSegmentCountAt];
  ogg_page page{};
  page.header = bytes.data();
  page.header_len = static_cast<long>(cbHead);
  page.body = bytes.data() + cbHead;
  page.body_len = static_cast<long>(bytes.size() - cbHead);
  ogg.PageChecksumSet(&page);
}

bool ReadPage(FileRecord& file, const OggStreamBinding& ogg, int64_t lOffset, Page& page) {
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
  const uint32_t crc = endian::GetLE32(page.bytes.data() + kCrcAt);
  SetChecksum(page.bytes, ogg);
  return endian::GetLE32(page.bytes.data() + kCrcAt) == crc;
}

// The page cut after its last whole packet, marked last, checksummed anew.
std::vector<uint8_t> LastPageOf(const Page& page, const OggStreamBinding& ogg) {
  const size_t nSegments = page.SegmentsOfWholePackets();
  const size_t cbBody = std::accumulate(page.Lacing(), page.Lacing() + nSegments, size_t{0});
  const size_t cbOldHead = kHeaderSize + page.SegmentCount();
  std::vector<uint8_t> last(page.bytes.begin(), page.bytes.begin() + kHeaderSize + nSegments);
  last.insert(last.end(), page.bytes.begin() + cbOldHead, page.bytes.begin() + cbOldHead + cbBody);
  last[kSegmentCountAt] = static_cast<uint8_t>(nSegments);
  last[kFlagsAt] |= kLastPage;
  SetChecksum(last, ogg);
  return last;
}

} // namespace

int64_t OggStreamSeal::Seal(FileRecord& file, const OggStreamBinding& ogg, bool& bWritten) {
  bWritten = true;
  if (FileSeek(file, 0, FILE_BEGIN) != 0) return 0;
  // The last page on which a packet ends: the stream ends there.
  Page page, cutPage;
  bool bFound = false;
  for (int64_t lOffset = 0; ReadPage(file, ogg, lOffset, page);) {
    lOffset += static_cast<int64_t>(page.bytes.size());
    if (page.SegmentsOfWholePackets() == 0) continue;
    std::swap(cutPage, page);
    bFound = true;
  }
  if (!bFound) {
    if (FileIsRegular(file)) FileTruncate(file, 0);
    return 0;
  }
  const std::vector<uint8_t> last = LastPageOf(cutPage, ogg);
  const auto cbLast = static_cast<int32_t>(last.size());
  const int64_t cbEnd = cutPage.lOffset + cbLast;
  // Cut first: the page rewritten in place then needs no room past it.
  if (FileIsRegular(file)) FileTruncate(file, cbEnd);
  bWritten = FileSeek(file, cutPage.lOffset, FILE_BEGIN) == cutPage.lOffset &&
             FileWrite(file, last.data(), cbLast) == cbLast && FileFlush(file) == 0;
  return cbEnd;
}

} // namespace trackfuse
