#pragma once
// Sizing an open file before it is rewritten, so that a full disk shows
// before the first byte moves.

#include <cstdint>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

class FileSpace {
public:
  // Grows the file to cbSize bytes with its blocks allocated (the new bytes
  // read as zeros); false, with the file at its old size, when the space is
  // not there.
  static bool Reserve(FileRecord& file, int64_t cbSize);
};

} // namespace trackfuse
