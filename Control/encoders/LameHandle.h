/*
 * Owns one LAME encoder handle: moving passes it on and empties the source, and Close or
 * destruction gives it back to LAME.
 */
#pragma once
// One LAME encoder handle, closed through its binding when it goes.

#include <utility>

struct lame_global_struct;

namespace trackfuse {

class LameBinding;

class LameHandle {
public:
  LameHandle() = default;
  LameHandle(const LameBinding& lame, lame_global_struct* gfp) : lame_(&lame), gfp_(gfp) {}
  LameHandle(LameHandle&& other) noexcept
      : lame_(other.lame_), gfp_(std::exchange(other.gfp_, nullptr)) {}
  LameHandle& operator=(LameHandle&& other) noexcept;
  LameHandle(const LameHandle&) = delete;
  LameHandle& operator=(const LameHandle&) = delete;
  ~LameHandle();

  lame_global_struct* Get() const { return gfp_; }
  explicit operator bool() const { return gfp_ != nullptr; }

  void Close();

private:
  // Not owned: the binding must outlive a non-empty handle, which is closed through it.
  const LameBinding* lame_ = nullptr;
  lame_global_struct* gfp_ = nullptr;
};

} // namespace trackfuse
