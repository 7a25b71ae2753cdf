#pragma once
// One header attribute of the media service, read back as text and number.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/wm/wmsdk.h"

namespace trackfuse {

struct WmAttributeValue {
  wm::WMT_ATTR_DATATYPE type;
  std::vector<uint8_t> bytes;

  // Numbers as decimal text (64-bit ones in 1/10000, with up to four
  // decimals), Booleans as "True"/"False", texts up to their first NUL,
  // GUIDs in braces in upper case; byte values as the text they hold.
  std::string Text() const;
  // The value of a 16-, 32- or 64-bit number; nothing for other types.
  std::optional<uint64_t> Number() const;
};

} // namespace trackfuse
