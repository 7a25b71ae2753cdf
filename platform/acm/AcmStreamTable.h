#pragma once
// The open streams of the process. Handles are checked against it, so a
// null, closed or foreign handle is refused instead of followed.

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/acm/AcmStream.h"

namespace trackfuse {

class AcmStreamTable {
public:
  static AcmStreamTable& Instance();

  HACMSTREAM Add(std::unique_ptr<AcmStream> stream);
  // Null when has is not an open stream.
  AcmStream* Find(HACMSTREAM has);
  // False when has is not an open stream.
  bool Remove(HACMSTREAM has);

private:
  std::mutex mutex_;
  std::unordered_map<HACMSTREAM, std::unique_ptr<AcmStream>> streams_;
};

} // namespace trackfuse
