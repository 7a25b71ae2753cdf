/*
 * Turns an identifier string into a running component in two steps: DllGetClassObject hands out a
 * class factory, whose CreateInstance makes the object. CreateAudioJoin takes both steps for the
 * host, turns result codes into exceptions and returns an owning pointer that gives its reference
 * back through ComponentReleaser.
 */
#pragma once
// Creating the component by its identifier, through the library's exports.

#include <cstdint>
#include <memory>

#include "trackfuse/AudioJoin.h"
#include "trackfuse/Types.h"

namespace trackfuse {

inline constexpr const char* kAudioJoinIdentifier = "Trackfuse.cAudioJoin";

class IClassFactory {
public:
  virtual int32_t CreateInstance(IAudioJoin** ppObject) = 0;
  virtual int32_t LockServer(VBOOL bLock) = 0;
  virtual void Release() = 0;

protected:
  ~IClassFactory() = default;
};

inline constexpr int32_t S_OK = 0;
inline constexpr int32_t S_FALSE = 1;
// The cast keeps the bit pattern, so codes from 0x80000000 up are negative, while S_FALSE is 1 and
// not negative.
inline constexpr int32_t CLASS_E_CLASSNOTAVAILABLE = static_cast<int32_t>(0x80040111u);
inline constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
inline constexpr int32_t E_POINTER = static_cast<int32_t>(0x80004003u);

} // namespace trackfuse

extern "C" {
TRACKFUSE_API int32_t DllGetClassObject(const char* sIdentifier,
                                        trackfuse::IClassFactory** ppFactory);
TRACKFUSE_API int32_t DllCanUnloadNow();
TRACKFUSE_API int32_t DllRegisterServer();
TRACKFUSE_API int32_t DllUnregisterServer();
}

namespace trackfuse {

struct ComponentReleaser {
  // Calls Release because the interface's protected destructor rules out delete.
  void operator()(IAudioJoin* p) const noexcept {
    if (p) p->Release();
  }
};
using AudioJoinPtr = std::unique_ptr<IAudioJoin, ComponentReleaser>;

// Creates a cAudioJoin through the class factory; throws ComponentError when
// the library does not offer it.
inline AudioJoinPtr CreateAudioJoin() {
  IClassFactory* pFactory = nullptr;
  int32_t hr = DllGetClassObject(kAudioJoinIdentifier, &pFactory);
  if (hr != S_OK || !pFactory)
    throw ComponentError(kErrNotAvailable, "Trackfuse.cAudioJoin is not available");
  IAudioJoin* pJoin = nullptr;
  hr = pFactory->CreateInstance(&pJoin);
  // Released before the result is checked, so the throw below cannot leak the factory.
  pFactory->Release();
  if (hr != S_OK || !pJoin) throw ComponentError(kErrOutOfMemory, "Out of memory");
  return AudioJoinPtr(pJoin);
}

} // namespace trackfuse
