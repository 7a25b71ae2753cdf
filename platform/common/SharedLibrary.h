#pragma once
// Opening the libraries the component ships beside itself, and outside
// libraries bound by the first call that needs them.

#include <dlfcn.h>

#include <string>

namespace trackfuse {

// dlopen of sFile (RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE): first from the folder of the
// library or program this code is part of (or that folder's ../lib), so
// hosts need no library path, then by the loader's search. Null when none
// finds it.
void* OpenLibraryBesideThis(const std::string& sFile);

// dlopen of sFile by the loader's search (RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
// null when it is not installed.
void* OpenSharedLibrary(const std::string& sFile);

// The export szName of library as a function of type Fn; null when missing.
template <class Fn> Fn ResolveExport(void* library, const char* szName) {
  return reinterpret_cast<Fn>(dlsym(library, szName));
}

} // namespace trackfuse
