#pragma once
// Times given to --start, --length and in input lists: S, S.frac, M:S[.frac]
// or H:M:S[.frac], to the millisecond.

#include <cstdint>
#include <optional>
#include <string>

namespace trackfuse::cli {

// Milliseconds; nothing when sText is not such a time. More than three
// decimals are refused, not rounded: a time finer than the join can take
// should not pass unnoticed. After a colon, minutes and seconds are below 60.
std::optional<int64_t> ParseTimeMs(const std::string& sText);

// True when sText is shaped like a time (digits, ':' and '.' only, starting
// with a digit), right or wrong: a list line ending in one means a time.
bool LooksLikeTime(const std::string& sText);

// ParseTimeMs for an option, in [msMin, INT32_MAX]; throws UsageError naming
// sOption otherwise.
int32_t ParseTimeArgument(const std::string& sOption, const std::string& sText, int64_t msMin);

// "1:02.500" for 62500: how the command line writes a time back.
std::string FormatTimeMs(int64_t ms);

} // namespace trackfuse::cli
