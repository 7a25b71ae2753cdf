#pragma once
// The reference count and the interface hand-out every object of the media
// service shares.

#include <atomic>
#include <cstdint>

#include "platform/wm/wmsdk.h"

namespace trackfuse::wm {

// Implements AddRef and Release of every listed interface; an object starts
// with one reference, which its creator hands out.
template <class... Interfaces> class ComObject : public Interfaces... {
public:
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // References held now: 1 means only the holder that asks, so it may reuse
  // the object.
  uint32_t RefCount() const { return refs_.load(); }

protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

private:
  std::atomic<uint32_t> refs_{1};
};

// QueryInterface's answer: a new reference to face.
template <class I> HRESULT HandOut(I* face, void** ppv) {
  face->AddRef();
  *ppv = face;
  return S_OK;
}

// Hands out a new object through an out-pointer.
template <class I, class T> HRESULT HandOutNew(T* created, I** pp) {
  if (!pp) {
    created->Release();
    return E_POINTER;
  }
  *pp = created;
  return S_OK;
}

} // namespace trackfuse::wm
