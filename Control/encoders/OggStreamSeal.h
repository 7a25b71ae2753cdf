#pragma once
// Ends an Ogg stream whose writes stopped part way: the file is cut after
// the last packet that reached the disk whole, and the page it ends on is
// marked as the last of its stream (its checksum made anew), so that
// readers see a stream that ends rather than one that breaks off.

#include <cstdint>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

class OggStreamSeal {
public:
  // Cuts and marks the file's stream; the file's new size, 0 when not one
  // packet reached it whole. False in bWritten when rewriting the last page
  // failed (the file is then cut all the same).
  static int64_t Seal(FileRecord& file, bool& bWritten);

  // The Ogg page checksum of cb bytes (CRC-32, polynomial 0x04C11DB7, from 0).
  static uint32_t PageCrc(const uint8_t* p, size_t cb);
};

} // namespace trackfuse
