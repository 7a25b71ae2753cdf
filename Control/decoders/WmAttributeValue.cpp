/*
 * Turns an attribute's raw bytes into text or an unsigned number, with the type field choosing how
 * they are read. Fixed-size values go through Load, which yields nothing when there are too few
 * bytes; Text then returns an empty string and Number nothing.
 */
#include "Control/decoders/WmAttributeValue.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/common/Unicode.h"

namespace trackfuse {

namespace {

// Copying instead of casting the pointer avoids any alignment demand on the bytes; those beyond
// sizeof(T) are ignored.
template <class T> std::optional<T> Load(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < sizeof(T)) return std::nullopt;
  T v;
  std::memcpy(&v, bytes.data(), sizeof v);
  return v;
}

std::string TextOfUtf16(const std::vector<uint8_t>& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 units.
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return Utf8FromUtf16(text.substr(0, text.find(u'\0')));
}

// 64-bit values count 100-ns units: shown in milliseconds.
std::string TenThousandths(int64_t v) {
  const bool bNegative = v < 0;
  // Negating as unsigned keeps the lowest int64_t defined, where -v would overflow.
  const uint64_t magnitude = bNegative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string s = std::to_string(magnitude / 10000);
  if (uint64_t frac = magnitude % 10000) {
    char digits[8];
    // Padding keeps the leading zeros: 10050 splits into 1 and 50, which becomes "0050", then
    // "005", giving "1.005".
    std::snprintf(digits, sizeof digits, "%04" PRIu64, frac);
    std::string decimals(digits);
    decimals.erase(decimals.find_last_not_of('0') + 1);
    s += "." + decimals;
  }
  return bNegative ? "-" + s : s;
}

std::string GuidText(const wm::GUID& g) {
  // The text takes 38 characters and a NUL.
  char s[40];
  std::snprintf(s, sizeof s, "{%08" PRIX32 "-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return s;
}

} // namespace

std::string WmAttributeValue::Text() const {
  switch (type) {
  case wm::WMT_TYPE_DWORD:
    if (auto v = Load<int32_t>(bytes)) return std::to_string(*v);
    break;
  case wm::WMT_TYPE_STRING:
    return TextOfUtf16(bytes);
  case wm::WMT_TYPE_BINARY:
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
  case wm::WMT_TYPE_BOOL:
    if (auto v = Load<int32_t>(bytes)) return *v != 0 ? "True" : "False";
    break;
  case wm::WMT_TYPE_QWORD:
    if (auto v = Load<int64_t>(bytes)) return TenThousandths(*v);
    break;
  case wm::WMT_TYPE_WORD:
    if (auto v = Load<int16_t>(bytes)) return std::to_string(*v);
    break;
  case wm::WMT_TYPE_GUID:
    if (auto v = Load<wm::GUID>(bytes)) return GuidText(*v);
    break;
  }
  return {};
}

// Reads unsigned where Text reads signed: a DWORD of four FF bytes is 4294967295 here and "-1"
// there.
std::optional<uint64_t> WmAttributeValue::Number() const {
  switch (type) {
  case wm::WMT_TYPE_DWORD:
    if (auto v = Load<uint32_t>(bytes)) return *v;
    break;
  case wm::WMT_TYPE_QWORD:
    return Load<uint64_t>(bytes);
  case wm::WMT_TYPE_WORD:
    if (auto v = Load<uint16_t>(bytes)) return *v;
    break;
  default:
    break;
  }
  return std::nullopt;
}

} // namespace trackfuse
