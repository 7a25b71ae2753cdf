#pragma once
// One outside codec library bound by name for the lifetime of its user:
// loaded by the first call that needs it, with the C calling convention,
// unloaded when the user goes. The typed binding classes call their exports
// through it.

#include <string>
#include <utility>

#include "Control/stream/cDLL.h"

namespace trackfuse {

class BoundLibrary {
public:
  explicit BoundLibrary(std::string sName) : sName_(std::move(sName)) {}
  ~BoundLibrary() { Unload(); }
  BoundLibrary(const BoundLibrary&) = delete;
  BoundLibrary& operator=(const BoundLibrary&) = delete;

  // False when a file the name maps to is missing; nothing stays loaded then.
  bool Load() {
    if (!dll_.LoadDLL(sName_)) return false;
    dll_.IsCDECL(true);
    return true;
  }
  void Unload() { dll_.UnloadDLL(); }
  bool Loaded() const { return dll_.ModuleHandle() != nullptr; }
  // Loaded now if it was not yet: a process maps only the libraries its work
  // uses. One that is missing is looked for again by the next call.
  bool Available() { return Loaded() || Load(); }

  // Both throw ComponentError(1, "Export missing!") when the export is not there.
  template <class R, class... A> R Call(const char* fnc, A... args) const {
    return dll_.CallFunc<R>(fnc, args...);
  }
  // With the parameter types of the library's own prototype, as
  // decltype(::name) gives it (unevaluated: nothing links the library), so a
  // wrapper cannot pass an int where the library takes a long.
  template <class Prototype, class... A> decltype(auto) CallAs(const char* fnc, A... args) const {
    return ExportCall<Prototype>::Call(dll_, fnc, args...);
  }

private:
  template <class Prototype> struct ExportCall;
  template <class R, class... P> struct ExportCall<R(P...)> {
    static R Call(const cDLL& dll, const char* fnc, P... args) {
      return dll.CallFunc<R, P...>(fnc, args...);
    }
  };
  // A variable argument list (a ctl call) goes through the export's own
  // variadic type, so the callee reads its arguments as it expects.
  template <class R, class... P> struct ExportCall<R(P..., ...)> {
    template <class... V> static R Call(const cDLL& dll, const char* fnc, P... args, V... rest) {
      return dll.ExportAs<R (*)(P..., ...)>(fnc)(args..., rest...);
    }
  };

  std::string sName_;
  cDLL dll_;
};

} // namespace trackfuse
