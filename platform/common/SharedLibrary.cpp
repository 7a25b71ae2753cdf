#include "platform/common/SharedLibrary.h"

#include <dlfcn.h>

namespace trackfuse {

namespace {

// Once loaded they stay: FFmpeg and the libraries it pulls in are not made
// to be unloaded, and keep what they set up at load time for the process.
constexpr int kFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;

std::string FolderOfThisCode() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OpenLibraryBesideThis), &info) || !info.dli_fname) return {};
  const std::string self = info.dli_fname;
  const auto slash = self.rfind('/');
  return slash == std::string::npos ? std::string{} : self.substr(0, slash + 1);
}

} // namespace

void* OpenLibraryBesideThis(const std::string& sFile) {
  const std::string folder = FolderOfThisCode();
  if (!folder.empty())
    // Beside the library; or, for a program in bin/ built on the component's
    // objects (the suites), in the lib/ next to it.
    for (const char* szSub : {"", "../lib/"})
      if (void* h = dlopen((folder + szSub + sFile).c_str(), kFlags)) return h;
  return OpenSharedLibrary(sFile);
}

void* OpenSharedLibrary(const std::string& sFile) { return dlopen(sFile.c_str(), kFlags); }

} // namespace trackfuse
