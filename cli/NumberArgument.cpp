/*
 * Reads numbers given to options and throws UsageError unless the whole text is a number in range.
 * Both parsers convert with std::from_chars, require it to stop at the very end and check the
 * range last, so bad syntax and a bad range get different messages.
 */
#include "NumberArgument.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "UsageError.h"

namespace trackfuse::cli {

int32_t ParseNumberArgument(const std::string& sOption, const std::string& sText, int32_t lMin,
                            int32_t lMax) {
  int64_t value = 0;
  const char* pEnd = sText.data() + sText.size();
  // Parsed as 64 bits so that a value such as 3000000000 reaches the range check instead of
  // failing as invalid.
  auto [pStop, ec] = std::from_chars(sText.data(), pEnd, value);
  if (sText.empty() || ec != std::errc() || pStop != pEnd)
    throw UsageError("invalid number '" + sText + "' for " + sOption);
  if (value < lMin || value > lMax)
    throw UsageError(sOption + " must be between " + std::to_string(lMin) + " and " +
                     std::to_string(lMax) + ", not " + sText);
  return static_cast<int32_t>(value);
}

namespace {

bool IsPlainDecimal(const std::string& sText) {
  size_t cDigits = 0, cDots = 0;
  for (char ch : sText) {
    if (std::isdigit(static_cast<unsigned char>(ch)))
      ++cDigits;
    else if (ch == '.')
      ++cDots;
    else
      return false;
  }
  // The digit count is tested first because front() and back() need a non-empty string.
  return cDigits > 0 && cDots <= 1 && sText.front() != '.' && sText.back() != '.';
}

std::string Shortest(double d) {
  char sz[32];
  // %g drops trailing zeros: 6.5 prints as 6.5, not 6.500000.
  std::snprintf(sz, sizeof sz, "%g", d);
  return sz;
}

} // namespace

double ParseDecimalArgument(const std::string& sOption, const std::string& sText, double dMin,
                            double dMax) {
  double value = 0;
  const char* pEnd = sText.data() + sText.size();
  auto [pStop, ec] = std::from_chars(sText.data(), pEnd, value);
  // from_chars alone would also take "1e3", "inf", "nan" and "-2"; IsPlainDecimal turns these
  // away.
  if (!IsPlainDecimal(sText) || ec != std::errc() || pStop != pEnd)
    throw UsageError("invalid number '" + sText + "' for " + sOption);
  if (value < dMin || value > dMax)
    throw UsageError(sOption + " must be between " + Shortest(dMin) + " and " + Shortest(dMax) +
                     ", not " + sText);
  return value;
}

} // namespace trackfuse::cli
