#pragma once
// One outside library bound by name for the lifetime of its user: loaded on
// request with the cdecl convention, unloaded when the user goes.

#include <string>

#include "Control/stream/cDLL.h"

namespace trackfuse {

class BoundLibrary {
public:
  explicit BoundLibrary(std::string sName) : sName_(std::move(sName)) {}
  ~BoundLibrary() { dll_.UnloadDLL(); }
  BoundLibrary(const BoundLibrary&) = delete;
  BoundLibrary& operator=(const BoundLibrary&) = delete;

  // False when a file the name maps to is missing; nothing stays loaded then.
  bool Load() {
    if (!dll_.LoadDLL(sName_)) return false;
    dll_.IsCDECL(true);
    return true;
  }
  bool Loaded() const { return dll_.ModuleHandle() != nullptr; }

  // Throws ComponentError(1, "Export missing!") when the export is not there.
  template <class R, class... A> R Call(const char* fnc, A... args) const {
    return dll_.CallFunc<R>(fnc, args...);
  }

private:
  std::string sName_;
  cDLL dll_;
};

} // namespace trackfuse
