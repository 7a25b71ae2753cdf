/*
 * Turns millisecond durations into whole seconds and seconds into padded text.
 */
#include "TimeText.h"

#include <cmath>

namespace trackfuse::example {

int32_t WholeSeconds(int32_t msDuration) {
  // Under the default rounding mode 2500 gives 2 and 3500 gives 4.
  return static_cast<int32_t>(std::nearbyint(msDuration / 1000.0));
}

QString FormatMinutes(int32_t lSeconds) {
  return QString("%1:%2")
      .arg(lSeconds / 60, 2, 10, QChar('0'))
      .arg(lSeconds % 60, 2, 10, QChar('0'));
}

} // namespace trackfuse::example
