#pragma once
// Moves a run of bytes inside an open file, in bounded pieces, so that
// moving the audio of a large file does not take its size in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

class FileRegionMover {
public:
  static constexpr size_t kChunkSize = size_t{1} << 20;

  explicit FileRegionMover(FileRecord& file) : file_(file) {}

  // Moves cbLength bytes from lFrom to lTo, overlapping or not, as memmove
  // does; the destination must lie within the file's size. False when a read
  // or write failed: the move then stopped part way (see Moved).
  bool Move(int64_t lFrom, int64_t lTo, int64_t cbLength);

  // After a failed Move: the bytes of the source's tail (a forward move) or
  // head (a backward one) that already reached the destination. Moving them
  // back undoes the move.
  int64_t Moved() const { return cbMoved_; }

private:
  bool MoveChunk(int64_t lFrom, int64_t lTo, size_t cb);

  FileRecord& file_;
  std::vector<uint8_t> chunk_;
  int64_t cbMoved_ = 0;
};

} // namespace trackfuse
