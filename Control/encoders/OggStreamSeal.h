#pragma once
// Ends an Ogg stream whose writes stopped part way: the file is cut after
// the last packet that reached the disk whole, and the page it ends on is
// marked as the last of its stream (its checksum made anew), so that
// readers see a stream that ends rather than one that breaks off.

#include <cstdint>

#include "Control/encoders/OggStreamBinding.h"
#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

class OggStreamSeal {
public:
  // Cuts and marks the file's stream; the file's new size, 0 when not one
  // packet reached it whole. False in bWritten when rewriting the last page
  // failed (the file is then cut all the same).
  // The pages' checksums are the library's.
  static int64_t Seal(FileRecord& file, const OggStreamBinding& ogg, bool& bWritten);
};

} // namespace trackfuse
