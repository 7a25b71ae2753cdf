/*
 * Closes a LAME handle exactly once, whether by Close, by move assignment or by destruction,
 * keeping a ComponentError from leaving the last two.
 */
#include "Control/encoders/LameHandle.h"

#include "Control/encoders/LameBinding.h"

namespace trackfuse {

LameHandle& LameHandle::operator=(LameHandle&& other) noexcept {
  if (this != &other) {
    try {
      Close();
    } catch (const ComponentError&) {
      // A library without lame_close cannot release the handle anyway.
    }
    lame_ = other.lame_;
    gfp_ = std::exchange(other.gfp_, nullptr);
  }
  return *this;
}

LameHandle::~LameHandle() {
  try {
    Close();
  } catch (const ComponentError&) {
  }
}

void LameHandle::Close() {
  // Emptied before the call, so a throw leaves nothing to close twice.
  if (gfp_) lame_->lame_close(std::exchange(gfp_, nullptr));
}

} // namespace trackfuse
