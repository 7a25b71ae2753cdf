#include "Control/tags/FileRegionMover.h"

#include <algorithm>

namespace trackfuse {

bool FileRegionMover::Move(int64_t lFrom, int64_t lTo, int64_t cbLength) {
  cbMoved_ = 0;
  if (lFrom == lTo || cbLength <= 0) return true;
  if (chunk_.empty()) chunk_.resize(kChunkSize);
  // Towards the end the last piece goes first, so that no piece lands on
  // bytes still to be read; towards the start the first piece does.
  const bool bForward = lTo > lFrom;
  while (cbMoved_ < cbLength) {
    const auto cb = static_cast<size_t>(std::min<int64_t>(kChunkSize, cbLength - cbMoved_));
    const int64_t lOffset = bForward ? cbLength - cbMoved_ - static_cast<int64_t>(cb) : cbMoved_;
    if (!MoveChunk(lFrom + lOffset, lTo + lOffset, cb)) return false;
    cbMoved_ += static_cast<int64_t>(cb);
  }
  return FileFlush(file_) == 0;
}

bool FileRegionMover::MoveChunk(int64_t lFrom, int64_t lTo, size_t cb) {
  const auto n = static_cast<int32_t>(cb);
  return FileSeek(file_, lFrom, FILE_BEGIN) == lFrom && FileRead(file_, chunk_.data(), n) == n &&
         FileSeek(file_, lTo, FILE_BEGIN) == lTo && FileWrite(file_, chunk_.data(), n) == n &&
         FileFlush(file_) == 0;
}

} // namespace trackfuse
