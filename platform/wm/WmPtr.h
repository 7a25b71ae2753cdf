#pragma once
// Owns one reference to an interface of the media service and releases it.

#include <utility>

namespace trackfuse::wm {

template <class T> class WmPtr {
public:
  WmPtr() = default;
  // Takes over a reference the caller already holds.
  explicit WmPtr(T* p) : p_(p) {}
  ~WmPtr() { reset(); }
  WmPtr(WmPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  WmPtr& operator=(WmPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  WmPtr(const WmPtr&) = delete;
  WmPtr& operator=(const WmPtr&) = delete;

  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For calls that hand out a new reference: releases the old one first.
  T** put() {
    reset();
    return &p_;
  }
  // For QueryInterface.
  void** put_void() { return reinterpret_cast<void**>(put()); }

private:
  T* p_ = nullptr;
};

} // namespace trackfuse::wm
