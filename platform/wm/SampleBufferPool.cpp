#include "platform/wm/SampleBufferPool.h"

namespace trackfuse::wm {

namespace {

uint32_t CapacityOf(SampleBuffer& buffer) {
  uint32_t cb = 0;
  buffer.GetMaxLength(&cb);
  return cb;
}

} // namespace

SampleBuffer* SampleBufferPool::Take(uint32_t cbLength) {
  WmPtr<SampleBuffer>* idle = nullptr;
  for (WmPtr<SampleBuffer>& kept : kept_) {
    if (kept->RefCount() != 1) continue; // its user still holds it
    if (CapacityOf(*kept) >= cbLength) {
      kept->SetLength(cbLength);
      kept->AddRef();
      return kept.get();
    }
    idle = &kept;
  }
  SampleBuffer* made = SampleBuffer::Create(cbLength);
  if (!made) return nullptr;
  if (idle) {
    *idle = WmPtr<SampleBuffer>(made);
  } else if (kept_.size() < kMaxKept) {
    kept_.emplace_back(made);
  } else {
    return made; // all kept ones are out: this one is the caller's alone
  }
  made->AddRef();
  return made;
}

} // namespace trackfuse::wm
