/*
 * Loads lame_enc.dll, unloading again on failure, and marks its calls as cdecl.
 */
#include "Control/encoders/LameBinding.h"

namespace trackfuse {

bool LameBinding::Load() {
  if (!dll_.LoadDLL("lame_enc.dll")) {
    dll_.UnloadDLL();
    return false;
  }
  dll_.IsCDECL(true);
  return true;
}

} // namespace trackfuse
