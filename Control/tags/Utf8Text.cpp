/*
 * Holds text as code points, decoded once on construction, so that cutting it or rendering it as
 * Latin-1 or UTF-16 works on whole characters, not UTF-8 bytes.
 */
#include "Control/tags/Utf8Text.h"

#include <cstdio>

#include "platform/common/Unicode.h"

namespace trackfuse {

namespace {

void AppendUtf16LE(std::vector<uint8_t>& out, char16_t unit) {
  out.push_back(static_cast<uint8_t>(unit & 0xFF));
  out.push_back(static_cast<uint8_t>(unit >> 8));
}

} // namespace

Utf8Text::Utf8Text(const std::string& sUtf8) : codePoints_(CodePointsFromUtf8(sUtf8)) {}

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
  return Latin1FromCodePoints(codePoints_, chReplacement);
}

std::vector<uint8_t> Utf8Text::Utf16WithBom() const {
  std::vector<uint8_t> out;
  out.reserve(2 + 2 * codePoints_.size());
  // The mark takes the same low-byte-first path as the text, so it comes out as FF FE.
  AppendUtf16LE(out, 0xFEFF);
  for (char16_t unit : Utf16FromCodePoints(codePoints_))
    AppendUtf16LE(out, unit);
  return out;
}

std::string Utf8Text::Latin1PercentEncoded() const {
  std::string s;
  for (char32_t c : codePoints_) {
    // Up to U+00FF a character stays one raw byte, a percent sign included; U+20AC becomes
    // %E2%82%AC.
    if (c <= 0xFF) {
      s += static_cast<char>(c);
      continue;
    }
    for (unsigned char b : Utf8FromCodePoint(c)) {
      // Holds the percent sign, two digits and the terminating zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      s += hex;
    }
  }
  return s;
}

} // namespace trackfuse
