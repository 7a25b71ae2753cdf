#pragma once
// A codec library bound by name for one user: loads and unloads it, and calls
// its exports with the parameter types of the library's own prototypes, so a
// wrapper cannot pass an int where the library takes a long.

#include <string>
#include <utility>

#include "Control/stream/cDLL.h"

namespace trackfuse {

class BoundCodecLibrary {
public:
  explicit BoundCodecLibrary(std::string sName) : sName_(std::move(sName)) {}
  ~BoundCodecLibrary() { Unload(); }
  BoundCodecLibrary(const BoundCodecLibrary&) = delete;
  BoundCodecLibrary& operator=(const BoundCodecLibrary&) = delete;

  // False when a file the name maps to is missing.
  bool Load() { return dll_.LoadDLL(sName_); }
  void Unload() { dll_.UnloadDLL(); }
  // After loading: the exports follow the C calling convention.
  void UseCCalls() { dll_.IsCDECL(true); }

protected:
  // Prototype is the export's function type, as decltype(::name) gives it
  // (unevaluated: nothing links the library).
  template <class Prototype, class... A> decltype(auto) Call(const char* sExport, A... args) const {
    return ExportCall<Prototype>::Call(dll_, sExport, args...);
  }

private:
  template <class Prototype> struct ExportCall;
  template <class R, class... P> struct ExportCall<R(P...)> {
    static R Call(const cDLL& dll, const char* sExport, P... args) {
      return dll.CallFunc<R, P...>(sExport, args...);
    }
  };

  std::string sName_;
  cDLL dll_;
};

} // namespace trackfuse
