#pragma once
// The sample buffers the reader hands out and the writer lends, reused once
// their user has released them, so no block costs an allocation.

#include <cstdint>
#include <vector>

#include "platform/wm/SampleBuffer.h"
#include "platform/wm/WmPtr.h"

namespace trackfuse::wm {

class SampleBufferPool {
public:
  // A buffer of cbLength bytes with a new reference for the caller; null
  // when the memory cannot be had.
  SampleBuffer* Take(uint32_t cbLength);
  void Clear() { kept_.clear(); }

private:
  static constexpr size_t kMaxKept = 4;
  std::vector<WmPtr<SampleBuffer>> kept_;
};

} // namespace trackfuse::wm
