#pragma once
// Turns a finished WAV file whose data runs past what RIFF sizes reach into
// RF64 in place. Files under the limit keep their RIFF layout byte for byte,
// so no room is reserved at the start: the data moves forward by the size of
// a ds64 chunk and the RF64 header takes the freed bytes. Until the header is
// rewritten the file keeps its provisional one, which readers take as "to
// the end of the file".

#include <cstdint>
#include <vector>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

class Rf64Promotion {
public:
  // file holds a WAV header for formatRecord and cbData bytes of data right
  // after it, nothing more. 0 when the file is RF64 now; else the errno of
  // the call that failed, with the data where it was where that could be
  // undone.
  static int Promote(FileRecord& file, const std::vector<uint8_t>& formatRecord, uint64_t cbData,
                     uint32_t nBlockAlign);

private:
  // Extends the file by the ds64 chunk's size, so that the move needs no
  // further room: a write that ran out of space half-way would leave bytes
  // of the data overwritten.
  static int MakeRoom(FileRecord& file, uint64_t cbFile);
  static int MoveData(FileRecord& file, uint64_t cbHeader, uint64_t cbData);
};

} // namespace trackfuse
