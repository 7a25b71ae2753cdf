/*
 * Converts between time text and milliseconds. LooksLikeTime is a quick test of the characters,
 * ParseTimeMs does the full parse and returns nothing for bad text, and ParseTimeArgument wraps it
 * for options, throwing UsageError and narrowing the result to 32 bits. FormatTimeMs writes a time
 * in a form that ParseTimeMs can read.
 */
#include "TimeArgument.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <vector>

#include "UsageError.h"

namespace trackfuse::cli {

namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMaxMs = std::numeric_limits<int32_t>::max();

std::optional<int64_t> Digits(const std::string& sText) {
  // Twelve digits fit easily in 64 bits, with room for the arithmetic in ParseTimeMs.
  if (sText.empty() || sText.size() > 12) return std::nullopt;
  int64_t value = 0;
  const char* pEnd = sText.data() + sText.size();
  auto [pStop, ec] = std::from_chars(sText.data(), pEnd, value);
  if (ec != std::errc() || pStop != pEnd) return std::nullopt;
  return value;
}

std::vector<std::string> SplitAtColons(const std::string& sText) {
  // Starts with one part, so text without a colon gives one field, and "1:" gives "1" and an empty
  // field that Digits rejects.
  std::vector<std::string> parts(1);
  for (char ch : sText) {
    if (ch == ':')
      parts.emplace_back();
    else
      parts.back() += ch;
  }
  return parts;
}

} // namespace

// Checks only the first character and the character set, so "1.2.3" passes here and fails in
// ParseTimeMs. The leading digit rules out ".5" and ":30".
bool LooksLikeTime(const std::string& sText) {
  if (sText.empty() || !std::isdigit(static_cast<unsigned char>(sText[0]))) return false;
  for (char ch : sText)
    if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != ':' && ch != '.') return false;
  return true;
}

std::optional<int64_t> ParseTimeMs(const std::string& sText) {
  if (!LooksLikeTime(sText)) return std::nullopt;
  std::string sWhole = sText, sFraction;
  if (size_t iDot = sText.find('.'); iDot != std::string::npos) {
    sWhole = sText.substr(0, iDot);
    sFraction = sText.substr(iDot + 1);
    // A dot needs one to three digits after it: "5." is refused, and so is anything finer than a
    // millisecond.
    if (sFraction.empty() || sFraction.size() > 3) return std::nullopt;
  }
  const std::vector<std::string> parts = SplitAtColons(sWhole);
  if (parts.size() > 3) return std::nullopt;
  int64_t seconds = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::optional<int64_t> value = Digits(parts[i]);
    if (!value) return std::nullopt;
    // The first field takes any count; those after a colon are clock fields.
    if (i > 0 && *value >= 60) return std::nullopt;
    // Each further field makes the earlier ones worth 60 times more: "1:02:03" goes 1, 62, 3723.
    // "90:00" is fine as well and gives 5400.
    seconds = seconds * 60 + *value;
    // Tested in each round so that the next multiplication, and the one by 1000 below, can't
    // overflow.
    if (seconds > kMaxMs) return std::nullopt;
  }
  int64_t ms = seconds * kMsPerSecond;
  if (!sFraction.empty()) {
    // A second dot or a colon after the first dot ends up in sFraction, and Digits refuses it
    // here.
    std::optional<int64_t> fraction = Digits(sFraction);
    if (!fraction) return std::nullopt;
    // Scales the fraction to milliseconds by its number of digits: "5" becomes 500 and "05"
    // becomes 50, so "1:02:03.5" gives 3723500.
    for (size_t i = sFraction.size(); i < 3; ++i)
      *fraction *= 10;
    ms += *fraction;
  }
  return ms;
}

int32_t ParseTimeArgument(const std::string& sOption, const std::string& sText, int64_t msMin) {
  const std::optional<int64_t> ms = ParseTimeMs(sText);
  if (!ms)
    throw UsageError("invalid time '" + sText + "' for " + sOption +
                     " (S, M:S or H:M:S, with at most 3 decimals)");
  if (*ms < msMin || *ms > kMaxMs)
    throw UsageError(sOption + " must be at least " + FormatTimeMs(msMin) + ", not " + sText);
  // ms is at most kMaxMs here, so the cast keeps the value.
  return static_cast<int32_t>(*ms);
}

std::string FormatTimeMs(int64_t ms) {
  const int64_t lSeconds = ms / kMsPerSecond;
  char sz[48];
  // Hours appear only from 3600 seconds on: 65250 gives "1:05.250" and 3723500 gives
  // "1:02:03.500".
  if (lSeconds >= 3600)
    std::snprintf(sz, sizeof sz, "%lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(lSeconds / 3600),
                  static_cast<long long>(lSeconds / 60 % 60), static_cast<long long>(lSeconds % 60),
                  static_cast<long long>(ms % kMsPerSecond));
  else
    std::snprintf(sz, sizeof sz, "%lld:%02lld.%03lld", static_cast<long long>(lSeconds / 60),
                  static_cast<long long>(lSeconds % 60), static_cast<long long>(ms % kMsPerSecond));
  return sz;
}

} // namespace trackfuse::cli
