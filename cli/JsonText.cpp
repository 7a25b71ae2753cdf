/*
 * Turns arbitrary bytes into a JSON string literal. AppendString walks the input once: it escapes
 * or copies ASCII bytes itself and hands bytes of 0x80 and above to WellFormedLength, which either
 * sizes a UTF-8 sequence to copy whole or says how many bytes one replacement stands for.
 */
#include "JsonText.h"

#include <cstdint>
#include <cstdio>

namespace trackfuse::cli {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

} // namespace

// s must not be empty, as its first byte is read at once. cbSkip is written only when the result
// is 0, and is then at least 1, which keeps the caller's loop moving.
size_t JsonText::WellFormedLength(std::string_view s, size_t& cbSkip) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t b0 = byte(0);
  size_t cbNeeded = 0;
  // The second byte's range rules out overlong forms, surrogates and code
  // points above U+10FFFF.
  uint8_t bLow = 0x80, bHigh = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    cbNeeded = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    cbNeeded = 3;
    if (b0 == 0xE0) bLow = 0xA0;
    if (b0 == 0xED) bHigh = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    cbNeeded = 4;
    if (b0 == 0xF0) bLow = 0x90;
    if (b0 == 0xF4) bHigh = 0x8F;
  } else {
    cbSkip = 1;
    return 0;
  }
  size_t i = 1;
  for (; i < cbNeeded && i < s.size(); ++i) {
    uint8_t b = byte(i);
    bool bFits = i == 1 ? (b >= bLow && b <= bHigh) : IsContinuation(b);
    if (!bFits) break;
  }
  if (i == cbNeeded) return cbNeeded;
  // The byte that did not fit is left for the next round: E2 82 41 stops at i = 2, so E2 82
  // becomes one U+FFFD and 41 is read afresh as 'A'.
  cbSkip = i;
  return 0;
}

void JsonText::AppendString(std::string& sOut, std::string_view s) {
  sOut += '"';
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b >= 0x80) {
      size_t cbSkip = 0;
      size_t cb = WellFormedLength(s.substr(i), cbSkip);
      if (cb) {
        sOut.append(s.substr(i, cb));
        i += cb;
      } else {
        sOut += kReplacement;
        i += cbSkip;
      }
      continue;
    }
    switch (b) {
    case '"':
      sOut += "\\\"";
      break;
    case '\\':
      sOut += "\\\\";
      break;
    case '\b':
      sOut += "\\b";
      break;
    case '\f':
      sOut += "\\f";
      break;
    case '\n':
      sOut += "\\n";
      break;
    case '\r':
      sOut += "\\r";
      break;
    case '\t':
      sOut += "\\t";
      break;
    default:
      if (b < 0x20) {
        char sz[8];
        std::snprintf(sz, sizeof sz, "\\u%04x", b);
        sOut += sz;
      } else {
        sOut += static_cast<char>(b);
      }
    }
    ++i;
  }
  sOut += '"';
}

std::string JsonText::Quoted(std::string_view s) {
  std::string sOut;
  AppendString(sOut, s);
  return sOut;
}

} // namespace trackfuse::cli
