#pragma once
// Binds an outside codec library by the name its users ask for and resolves
// its exports by name on every call.

#include <string>
#include <vector>

#include "trackfuse/Types.h"

namespace trackfuse {

inline constexpr int32_t kErrExportMissing = 1;
inline constexpr const char* kTextExportMissing = "Export missing!";

class cDLL {
public:
  cDLL() = default;
  cDLL(const cDLL&) = delete;
  cDLL& operator=(const cDLL&) = delete;
  // Like its users expect, the binder does not release the library itself.
  ~cDLL() = default;

  // Loads every file the name maps to; resets IsCDECL. False (ModuleHandle 0)
  // when any of them is missing.
  bool LoadDLL(const std::string& strDLL);
  void UnloadDLL();
  void* ModuleHandle() const { return handles_.empty() ? nullptr : handles_.front(); }

  bool IsCDECL() const { return bIsCDECL_; }
  void IsCDECL(bool b) { bIsCDECL_ = b; }

  // Calls export fnc with the given arguments; users write one typed wrapper
  // per export over this. Throws ComponentError(1, "Export missing!") when
  // the export (or the library) is not there.
  template <class R, class... A> R CallFunc(const char* fnc, A... args) const {
    return ExportAs<R (*)(A...)>(fnc)(args...);
  }
  // Export fnc as a pointer of type Fn: for exports CallFunc cannot type,
  // those with a variable argument list. Throws as CallFunc does.
  template <class Fn> Fn ExportAs(const char* fnc) const {
    return reinterpret_cast<Fn>(Resolve(fnc));
  }

  // The files this platform loads for a library name (names not in the
  // table are loaded as given).
  static std::vector<std::string> LibraryFilesFor(const std::string& strDLL);

  // While it lives, strDLL loads from the given files instead: tests put a
  // file that does not exist there to prove that only its formats fail.
  class ScopedRedirect {
  public:
    ScopedRedirect(std::string strDLL, std::vector<std::string> files);
    ~ScopedRedirect();
    ScopedRedirect(const ScopedRedirect&) = delete;
    ScopedRedirect& operator=(const ScopedRedirect&) = delete;

  private:
    std::string strDLL_;
  };

private:
  void* Resolve(const char* fnc) const;

  std::vector<void*> handles_;
  bool bIsCDECL_ = false;
};

} // namespace trackfuse
