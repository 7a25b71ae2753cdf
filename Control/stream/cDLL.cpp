/*
 * Turns a library name into one or more shared objects, opens them with dlopen and looks exports
 * up across all of them. LoadDLL() gets its files from LibraryFilesFor(), where live redirects
 * come before the fixed table and an unlisted name stands for itself. Redirects sit in one
 * process-wide list shared by every cDLL, so they affect loads made while they live, not libraries
 * already open.
 */
#include "Control/stream/cDLL.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/common/SharedLibrary.h"

namespace trackfuse {

namespace {

struct LibraryName {
  std::string_view sName;
  std::vector<std::string> files;
};

const std::vector<LibraryName>& NameTable() {
  static const std::vector<LibraryName> table = {
      {"lame_enc.dll", {"libmp3lame.so.0"}},
      {"ogg.dll", {"libogg.so.0"}},
      // The encoder-setup exports live in libvorbisenc.
      {"vorbis.dll", {"libvorbis.so.0", "libvorbisenc.so.2"}},
      {"vorbisfile.dll", {"libvorbisfile.so.3"}},
      {"msvcrt.dll", {"libc.so.6"}},
      {"libsndfile.dll", {"libsndfile.so.1"}},
      {"libFLAC.dll", {"libFLAC.so.12"}},
      // libopus comes in as its dependency.
      {"opusenc.dll", {"libopusenc.so.0"}},
      {"wmvcore.dll", {"libtrackfuse-wmvcore.so"}},
      {"MACDll.dll", {"libtrackfuse-mac.so"}},
      {"wnaspi32.dll", {"libtrackfuse-aspi.so"}},
  };
  return table;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Our own stand-in libraries sit beside libtrackfuse.so; they are looked for
// there first, so that hosts need no library path set up.
void* OpenLibrary(const std::string& sFile) {
  if (sFile.rfind("libtrackfuse-", 0) == 0) return OpenLibraryBesideThis(sFile);
  return dlopen(sFile.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::vector<LibraryName>& Redirects() {
  static std::vector<LibraryName> redirects;
  return redirects;
}

} // namespace

cDLL::ScopedRedirect::ScopedRedirect(std::string strDLL, std::vector<std::string> files)
    : strDLL_(std::move(strDLL)) {
  // The entry's sName is a view into strDLL_, so it must be erased before this object goes; being
  // non-copyable keeps the view in place.
  Redirects().push_back({strDLL_, std::move(files)});
}

cDLL::ScopedRedirect::~ScopedRedirect() {
  auto& redirects = Redirects();
  // From the back, so that of nested redirects of one name the newest is removed first.
  for (auto it = redirects.end(); it != redirects.begin();)
    if ((--it)->sName == strDLL_) {
      redirects.erase(it);
      break;
    }
}

std::vector<std::string> cDLL::LibraryFilesFor(const std::string& strDLL) {
  for (auto it = Redirects().rbegin(); it != Redirects().rend(); ++it)
    if (SameNameIgnoringCase(it->sName, strDLL)) return it->files;
  for (const auto& entry : NameTable())
    if (SameNameIgnoringCase(entry.sName, strDLL)) return entry.files;
  return {strDLL};
}

bool cDLL::LoadDLL(const std::string& strDLL) {
  UnloadDLL();
  bIsCDECL_ = false;
  for (const std::string& file : LibraryFilesFor(strDLL)) {
    void* h = OpenLibrary(file);
    // All files or none: those already opened are closed again, so ModuleHandle() is null after a
    // failure.
    if (!h) {
      UnloadDLL();
      return false;
    }
    handles_.push_back(h);
  }
  // Empty here only when a redirect names no files.
  return !handles_.empty();
}

void cDLL::UnloadDLL() {
  for (void* h : handles_)
    dlclose(h);
  handles_.clear();
}

void* cDLL::Resolve(const char* fnc) const {
  // Load order decides: an export absent from libvorbis.so.0 is then sought in libvorbisenc.so.2.
  for (void* h : handles_)
    if (void* p = dlsym(h, fnc)) return p;
  throw ComponentError(kErrExportMissing, kTextExportMissing);
}

} // namespace trackfuse
