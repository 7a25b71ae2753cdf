#pragma once
// Whole decimal numbers given to options, checked against a range.

#include <cstdint>
#include <string>

namespace trackfuse::cli {

// Throws UsageError naming sOption when sText is not a decimal integer in
// [lMin, lMax] (no sign other than a leading '-', no spaces, no suffix).
int32_t ParseNumberArgument(const std::string& sOption, const std::string& sText, int32_t lMin,
                            int32_t lMax);

} // namespace trackfuse::cli

namespace trackfuse::cli {

// A plain decimal (digits with an optional fraction, as "6.5") in
// [dMin, dMax]; throws UsageError naming sOption otherwise.
double ParseDecimalArgument(const std::string& sOption, const std::string& sText, double dMin,
                            double dMax);

} // namespace trackfuse::cli
