/*
 * Converts text with code points as the middle form: UTF-8 is decoded to them, and UTF-16 or
 * Latin-1 is made from them. Malformed UTF-8 or UTF-16 does not make a call fail; U+FFFD takes its
 * place and reading goes on. The functions that encode code points do not check for surrogates or
 * values above 0x10FFFF, so their callers must pass valid characters.
 */
#include "platform/common/Unicode.h"

#include <cstdint>

namespace trackfuse {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the sequence a lead byte starts, 0 when it cannot lead one.
size_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and leads above 0xF4 would pass
  // 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character at s[pos] (cbLength bytes), or kReplacement when the bytes do
// not form the shortest encoding of a valid character.
char32_t DecodeSequence(std::string_view s, size_t pos, size_t cbLength) {
  // Indexed by sequence length, the mask keeps the lead byte's payload bits. E2 82 AC starts as
  // 0x02, becomes 0x82 and ends as 0x20AC.
  static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<uint8_t>(s[pos]) & kLeadMask[cbLength];
  for (size_t i = 1; i < cbLength; ++i) {
    const auto b = static_cast<uint8_t>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (b & 0x3F);
  }
  // The smallest value that needs each length; E0 80 80 decodes to 0, below 0x800, and is refused
  // as overlong.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[cbLength] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  return c;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

} // namespace

std::u32string CodePointsFromUtf8(std::string_view sUtf8) {
  std::u32string codePoints;
  codePoints.reserve(sUtf8.size());
  for (size_t pos = 0; pos < sUtf8.size();) {
    const size_t cbLength = SequenceLength(static_cast<uint8_t>(sUtf8[pos]));
    // A sequence cut off by the end of the text is given up byte by byte: a final E2 82 yields two
    // U+FFFD.
    if (cbLength == 0 || pos + cbLength > sUtf8.size()) {
      codePoints += kReplacement;
      ++pos;
      continue;
    }
    const char32_t c = DecodeSequence(sUtf8, pos, cbLength);
    codePoints += c;
    // A broken sequence costs only its lead byte; what follows is read again.
    pos += c == kReplacement && cbLength > 1 ? 1 : cbLength;
  }
  return codePoints;
}

std::string Utf8FromCodePoint(char32_t c) {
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

std::u16string Utf16FromCodePoints(std::u32string_view codePoints) {
  std::u16string s;
  s.reserve(codePoints.size());
  for (char32_t c : codePoints) {
    if (c < 0x10000) {
      s += static_cast<char16_t>(c);
    } else {
      // Taking off 0x10000 leaves 20 bits, ten for each half: U+1F600 becomes 0xF600 and then D83D
      // DE00.
      const char32_t v = c - 0x10000;
      s += static_cast<char16_t>(0xD800 | (v >> 10));
      s += static_cast<char16_t>(0xDC00 | (v & 0x3FF));
    }
  }
  return s;
}

std::string Latin1FromCodePoints(std::u32string_view codePoints, char chReplacement) {
  std::string s;
  s.reserve(codePoints.size());
  for (char32_t c : codePoints)
    s += c <= 0xFF ? static_cast<char>(c) : chReplacement;
  return s;
}

std::u16string Utf16FromUtf8(std::string_view sUtf8) {
  return Utf16FromCodePoints(CodePointsFromUtf8(sUtf8));
}

std::string Utf8FromUtf16(std::u16string_view sUtf16) {
  std::string s;
  s.reserve(sUtf16.size());
  for (size_t i = 0; i < sUtf16.size(); ++i) {
    const char16_t u = sUtf16[i];
    char32_t c = u;
    // The bound is tested before the next unit is read, so a high surrogate at the very end falls
    // to the branch for unpaired ones.
    if (IsHighSurrogate(u) && i + 1 < sUtf16.size() && IsLowSurrogate(sUtf16[i + 1])) {
      // Puts the two ten-bit halves together again: D83D DE00 gives 0xF600, and adding 0x10000
      // gives U+1F600. The extra step of i skips the low half.
      c = 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (sUtf16[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      c = kReplacement;
    }
    s += Utf8FromCodePoint(c);
  }
  return s;
}

} // namespace trackfuse
