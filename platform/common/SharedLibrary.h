#pragma once
// Opening the libraries the component ships beside itself.

#include <string>

namespace trackfuse {

// dlopen of sFile (RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE): first from the folder of the
// library or program this code is part of (or that folder's ../lib), so
// hosts need no library path, then by the loader's search. Null when none
// finds it.
void* OpenLibraryBesideThis(const std::string& sFile);

} // namespace trackfuse
