#pragma once
// The header objects that carry a file's attributes: the Content
// Description Object for the five texts it has fields for ("Title",
// "Author", "Copyright", "Description", "Rating"), the Extended Content
// Description Object for every other attribute with its name and type.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wm/AttributeStore.h"

namespace trackfuse::wm {

struct AsfObjectRun {
  std::vector<uint8_t> bytes; // whole objects, one after the other
  uint32_t nObjects = 0;
};

class AsfDescriptionObjects {
public:
  // The objects for the file's attributes (stream 0), none for none; empty
  // when one does not fit the objects' 16-bit lengths and counts.
  static std::optional<AsfObjectRun> Build(const std::vector<Attribute>& attributes);

  // Whether an attribute can be stored in these objects at all.
  static bool Fits(const Attribute& attribute);
};

} // namespace trackfuse::wm
