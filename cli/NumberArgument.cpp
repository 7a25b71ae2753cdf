/*
 * Reads the entire argument as one decimal number and then checks its range.
 */
#include "NumberArgument.h"

#include <charconv>

#include "UsageError.h"

namespace trackfuse::cli {

int32_t ParseNumberArgument(const std::string& sOption, const std::string& sText, int32_t lMin,
                            int32_t lMax) {
  // With 64 bits, 3000000000 still parses and gets the range message; "12k" stops before pEnd and
  // is called invalid.
  int64_t value = 0;
  const char* pEnd = sText.data() + sText.size();
  auto [pStop, ec] = std::from_chars(sText.data(), pEnd, value);
  if (sText.empty() || ec != std::errc() || pStop != pEnd)
    throw UsageError("invalid number '" + sText + "' for " + sOption);
  if (value < lMin || value > lMax)
    throw UsageError(sOption + " must be between " + std::to_string(lMin) + " and " +
                     std::to_string(lMax) + ", not " + sText);
  return static_cast<int32_t>(value);
}

} // namespace trackfuse::cli
