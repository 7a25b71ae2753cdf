#include "platform/wm/SampleRecycler.h"

namespace trackfuse::wm {

namespace {

// Whether the recycler's own reference is the only one left.
bool OnlyKeptHere(SampleBuffer& buffer) {
  buffer.AddRef();
  return buffer.Release() == 1;
}

} // namespace

SampleBuffer* SampleRecycler::Take(uint32_t cbSize) {
  uint32_t cbCapacity = 0;
  if (kept_ && OnlyKeptHere(*kept_.get()) && kept_->GetMaxLength(&cbCapacity) == S_OK &&
      cbCapacity >= cbSize && kept_->SetLength(cbSize) == S_OK) {
    kept_->AddRef();
    return kept_.get();
  }
  SampleBuffer* fresh = SampleBuffer::Create(cbSize);
  if (!fresh) return nullptr;
  // Keep the newest: a user that holds on to its buffer gets fresh ones,
  // one that releases each gets the same one back.
  fresh->AddRef();
  kept_ = WmPtr<SampleBuffer>(fresh);
  return fresh;
}

} // namespace trackfuse::wm
