/*
 * Lists the objects of an ASF file by stepping from one object's size to the next, first inside
 * the header and then after it.
 */
#include "tests/support/AsfFiles.h"

#include <cstdio>

#include "platform/common/Endian.h"

namespace trackfuse::test {

namespace {

// The first three fields are stored little-endian and the last eight bytes in reading order. The
// text takes 36 characters and a NUL.
std::string GuidText(const uint8_t* p) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                endian::GetLE32(p), endian::GetLE16(p + 4), endian::GetLE16(p + 6), p[8], p[9],
                p[10], p[11], p[12], p[13], p[14], p[15]);
  return text;
}

constexpr const char* kAsfHeader = "75B22630-668E-11CF-A6D9-00AA0062CE6C";

} // namespace

uint64_t AsfHeaderSize(const Bytes& file) {
  if (file.size() < 30 || GuidText(file.data()) != kAsfHeader) return 0;
  return endian::GetLE64(&file[16]);
}

uint32_t AsfHeaderChildCount(const Bytes& file) {
  return AsfHeaderSize(file) ? endian::GetLE32(&file[24]) : 0;
}

std::vector<AsfObject> AsfObjects(const Bytes& file) {
  std::vector<AsfObject> objects;
  const uint64_t cbHeader = AsfHeaderSize(file);
  if (cbHeader < 30 || cbHeader > file.size()) return objects;
  auto walk = [&](size_t from, size_t to) {
    size_t at = from;
    while (at + 24 <= to) {
      const uint64_t cb = endian::GetLE64(&file[at + 16]);
      // A size below the 24 bytes of GUID and length is no object, and a size of 0 would keep the
      // loop in place for ever.
      if (cb < 24 || cb > to - at) break;
      objects.push_back({GuidText(&file[at]), at, cb});
      at += static_cast<size_t>(cb);
    }
  };
  walk(30, static_cast<size_t>(cbHeader));
  walk(static_cast<size_t>(cbHeader), file.size());
  return objects;
}

} // namespace trackfuse::test
