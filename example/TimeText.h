#pragma once
// Times as the window writes them.

#include <QString>
#include <cstdint>

namespace trackfuse::example {

// Milliseconds as whole seconds, halves to even.
int32_t WholeSeconds(int32_t msDuration);

// "mm:ss" with at least two digits each: 3725 gives "62:05".
QString FormatMinutes(int32_t lSeconds);

} // namespace trackfuse::example
