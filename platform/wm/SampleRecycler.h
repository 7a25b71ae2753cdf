#pragma once
// The writer's sample memory: a buffer its user has released is handed out
// again for the next block rather than allocated anew.

#include "platform/wm/SampleBuffer.h"
#include "platform/wm/WmPtr.h"

namespace trackfuse::wm {

class SampleRecycler {
public:
  // A buffer of cbSize bytes (its length set to that); null when the memory
  // cannot be had.
  SampleBuffer* Take(uint32_t cbSize);

private:
  WmPtr<SampleBuffer> kept_; // the last one handed out
};

} // namespace trackfuse::wm
