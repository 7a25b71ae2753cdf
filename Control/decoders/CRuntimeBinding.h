#pragma once
// The C run time's stream calls ("msvcrt.dll"), so that the C streams handed
// to libvorbisfile come from the run time the library expects.

#include <cstdio>
#include <string>

#include "Control/stream/BoundLibrary.h"

namespace trackfuse {

class CRuntimeBinding {
public:
  // Binds the library on first use; false while it is missing.
  bool Available() { return library_.Available(); }

  // Null when the file cannot be opened.
  FILE* Open(const std::string& sPath, const char* szMode) const {
    return library_.Call<FILE*>("fopen", sPath.c_str(), szMode);
  }
  void Close(FILE* pFile) const { library_.Call<int>("fclose", pFile); }

private:
  BoundLibrary library_{"msvcrt.dll"};
};

} // namespace trackfuse
