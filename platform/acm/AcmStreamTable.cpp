/*
 * Owns the open streams in a map keyed by each stream's own address, which serves as its handle,
 * with one mutex around every access.
 */
#include "platform/acm/AcmStreamTable.h"

namespace trackfuse {

AcmStreamTable& AcmStreamTable::Instance() {
  static AcmStreamTable table;
  return table;
}

HACMSTREAM AcmStreamTable::Add(std::unique_ptr<AcmStream> stream) {
  const std::lock_guard lock(mutex_);
  HACMSTREAM has = stream.get();
  streams_.emplace(has, std::move(stream));
  return has;
}

AcmStream* AcmStreamTable::Find(HACMSTREAM has) {
  const std::lock_guard lock(mutex_);
  auto it = streams_.find(has);
  return it == streams_.end() ? nullptr : it->second.get();
}

bool AcmStreamTable::Remove(HACMSTREAM has) {
  // Declared outside the locked scope, so the stream is destroyed after the mutex is released.
  std::unique_ptr<AcmStream> closing;
  {
    const std::lock_guard lock(mutex_);
    auto it = streams_.find(has);
    if (it == streams_.end()) return false;
    closing = std::move(it->second);
    streams_.erase(it);
  }
  return true;
}

} // namespace trackfuse
