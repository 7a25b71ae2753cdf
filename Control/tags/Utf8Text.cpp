#include "Control/tags/Utf8Text.h"

#include <cstdio>

namespace trackfuse {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the sequence a lead byte starts, 0 when it cannot lead one.
size_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character at s[pos] (cbLength bytes), or kReplacement when the bytes do
// not form the shortest encoding of a valid character.
char32_t DecodeSequence(const std::string& s, size_t pos, size_t cbLength) {
  static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<uint8_t>(s[pos]) & kLeadMask[cbLength];
  for (size_t i = 1; i < cbLength; ++i) {
    const auto b = static_cast<uint8_t>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[cbLength] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  return c;
}

void AppendUtf16LE(std::vector<uint8_t>& out, char16_t unit) {
  out.push_back(static_cast<uint8_t>(unit & 0xFF));
  out.push_back(static_cast<uint8_t>(unit >> 8));
}

std::string EncodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

} // namespace

Utf8Text::Utf8Text(const std::string& sUtf8) {
  codePoints_.reserve(sUtf8.size());
  for (size_t pos = 0; pos < sUtf8.size();) {
    const size_t cbLength = SequenceLength(static_cast<uint8_t>(sUtf8[pos]));
    if (cbLength == 0 || pos + cbLength > sUtf8.size()) {
      codePoints_ += kReplacement;
      ++pos;
      continue;
    }
    const char32_t c = DecodeSequence(sUtf8, pos, cbLength);
    codePoints_ += c;
    // A broken sequence costs only its lead byte; what follows is read again.
    pos += c == kReplacement && cbLength > 1 ? 1 : cbLength;
  }
}

Utf8Text Utf8Text::Prefix(size_t nCharacters) const {
  Utf8Text prefix;
  prefix.codePoints_ = codePoints_.substr(0, nCharacters);
  return prefix;
}

bool Utf8Text::FitsLatin1() const {
  for (char32_t c : codePoints_)
    if (c > 0xFF) return false;
  return true;
}

std::string Utf8Text::Latin1(char chReplacement) const {
  std::string s;
  s.reserve(codePoints_.size());
  for (char32_t c : codePoints_)
    s += c <= 0xFF ? static_cast<char>(c) : chReplacement;
  return s;
}

std::vector<uint8_t> Utf8Text::Utf16WithBom() const {
  std::vector<uint8_t> out;
  out.reserve(2 + 2 * codePoints_.size());
  AppendUtf16LE(out, 0xFEFF);
  for (char32_t c : codePoints_) {
    if (c < 0x10000) {
      AppendUtf16LE(out, static_cast<char16_t>(c));
    } else {
      const char32_t v = c - 0x10000;
      AppendUtf16LE(out, static_cast<char16_t>(0xD800 | (v >> 10)));
      AppendUtf16LE(out, static_cast<char16_t>(0xDC00 | (v & 0x3FF)));
    }
  }
  return out;
}

std::string Utf8Text::Latin1PercentEncoded() const {
  std::string s;
  for (char32_t c : codePoints_) {
    if (c <= 0xFF) {
      s += static_cast<char>(c);
      continue;
    }
    for (unsigned char b : EncodeUtf8(c)) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      s += hex;
    }
  }
  return s;
}

} // namespace trackfuse
