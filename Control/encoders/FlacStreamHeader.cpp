/*
 * Patches the metadata of a FLAC file where it lies. Both rewrites let FindBlock walk the block
 * headers to the body they want, build the new bytes in memory, then write them over the old ones
 * and flush. PointsWithin touches no file: it readies a list for RewriteSeekTable, which writes
 * points in the order given.
 */
#include "Control/encoders/FlacStreamHeader.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace trackfuse {

namespace {

constexpr uint8_t kStreamInfo = 0;
constexpr uint8_t kSeekTable = 3;
constexpr uint32_t kStreamInfoBytes = 34;
constexpr uint32_t kSeekPointBytes = 18;
// Past this many blocks the head is not one libFLAC wrote.
constexpr int kMostBlocks = 64;

// Big-endian, as FLAC stores these numbers; bits above nBytes are dropped. 0x1234 in 3 bytes gives
// 00 12 34.
void PutBE(uint8_t* p, uint64_t v, int nBytes) {
  for (int i = nBytes - 1; i >= 0; --i, v >>= 8)
    p[i] = static_cast<uint8_t>(v);
}

bool ReadAt(FileRecord& file, int64_t at, uint8_t* p, int32_t cb) {
  return FileSeek(file, at, FILE_BEGIN) == at && FileRead(file, p, cb) == cb;
}

bool WriteAt(FileRecord& file, int64_t at, const uint8_t* p, int32_t cb) {
  return FileSeek(file, at, FILE_BEGIN) == at && FileWrite(file, p, cb) == cb;
}

// Points on one sample say the same, so their order among themselves does
// not matter.
void SortBySample(std::vector<FlacSeekPoint>& points) {
  std::sort(points.begin(), points.end(),
            [](const FlacSeekPoint& a, const FlacSeekPoint& b) { return a.nSample < b.nSample; });
}

} // namespace

// The list keeps its length. With nSamples 10000, points at 12288 and 4096 come back as 4096 and a
// placeholder.
std::vector<FlacSeekPoint> FlacStreamHeader::PointsWithin(std::vector<FlacSeekPoint> points,
                                                          uint64_t nSamples) {
  for (FlacSeekPoint& point : points)
    if (point.nSample >= nSamples || point.nFrameSamples == 0) point = FlacSeekPoint{};
  // Placeholders sort last, as their sample number is the largest.
  SortBySample(points);
  // Two points on one frame say the same: the second is dropped.
  for (size_t i = 1; i < points.size(); ++i)
    if (points[i].nSample != FlacSeekPoint::kPlaceholder &&
        points[i].nSample == points[i - 1].nSample)
      points[i] = FlacSeekPoint{};
  SortBySample(points);
  return points;
}

int64_t FlacStreamHeader::FindBlock(FileRecord& file, uint8_t type, uint32_t& cbBody) {
  std::array<uint8_t, 4> head{};
  if (!ReadAt(file, 0, head.data(), 4) ||
      std::string_view(reinterpret_cast<char*>(head.data()), 4) != "fLaC")
    return -1;
  int64_t at = 4;
  for (int i = 0; i < kMostBlocks; ++i) {
    if (!ReadAt(file, at, head.data(), 4)) return -1;
    // The length is 24 bits, big-endian, and leaves out the 4 header bytes: 00 00 22 hex is 34.
    cbBody = (uint32_t{head[1]} << 16) | (uint32_t{head[2]} << 8) | head[3];
    // Tested before the last-block flag, so that a wanted block which closes the list is still
    // found.
    if ((head[0] & 0x7F) == type) return at + 4;
    if (head[0] & 0x80) return -1; // the last block
    at += 4 + cbBody;
  }
  return -1;
}

bool FlacStreamHeader::RewriteStreamInfo(FileRecord& file, const FlacStreamTotals& totals) {
  uint32_t cbBody = 0;
  const int64_t at = FindBlock(file, kStreamInfo, cbBody);
  if (at < 0 || cbBody != kStreamInfoBytes) return false;
  std::array<uint8_t, kStreamInfoBytes> info{};
  // The body is read first so that the fields not set below, the block sizes and the audio format,
  // go back as they were.
  if (!ReadAt(file, at, info.data(), kStreamInfoBytes)) return false;
  PutBE(&info[4], totals.cbMinFrame, 3);
  PutBE(&info[7], totals.cbMaxFrame, 3);
  // Bytes 10 to 17: rate (20 bits), channels (3), width (5), samples (36).
  info[13] = static_cast<uint8_t>((info[13] & 0xF0) | ((totals.nSamples >> 32) & 0x0F));
  // The low half of byte 13 holds the top 4 of the 36 bits, these bytes the other 32: 0x123456789
  // gives 1 there and 23 45 67 89 here.
  PutBE(&info[14], totals.nSamples & 0xFFFFFFFF, 4);
  std::fill(info.begin() + 18, info.end(), uint8_t{0});
  return WriteAt(file, at, info.data(), kStreamInfoBytes) && FileFlush(file) == 0;
}

bool FlacStreamHeader::RewriteSeekTable(FileRecord& file,
                                        const std::vector<FlacSeekPoint>& points) {
  uint32_t cbBody = 0;
  const int64_t at = FindBlock(file, kSeekTable, cbBody);
  if (at < 0) return true;
  // Whole points only: a body of 100 bytes gives a table of 90, five points, and its last 10 bytes
  // stay as they are.
  std::vector<uint8_t> table(cbBody - cbBody % kSeekPointBytes);
  for (size_t i = 0; i * kSeekPointBytes < table.size(); ++i) {
    const FlacSeekPoint point = i < points.size() ? points[i] : FlacSeekPoint{};
    uint8_t* p = table.data() + i * kSeekPointBytes;
    PutBE(p, point.nSample, 8);
    PutBE(p + 8, point.cbOffset, 8);
    PutBE(p + 16, point.nFrameSamples, 2);
  }
  return WriteAt(file, at, table.data(), static_cast<int32_t>(table.size())) &&
         FileFlush(file) == 0;
}

} // namespace trackfuse
