/*
 * Keeps a list of component classes by identifier and lets a host create them through a factory. A
 * class has to be registered before DllGetClassObject can find it; the factory then holds just the
 * creator function and calls it for each CreateInstance. Factories and server locks share one
 * atomic counter with the objects reported through ComponentObjectCreated, and DllCanUnloadNow
 * answers S_OK only when it is zero.
 */
#include "platform/host/ComponentRuntime.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "trackfuse/Component.h"

namespace trackfuse {

namespace {

struct ComponentClass {
  const char* sIdentifier;
  ComponentCreator pfnCreate;
};

// Built on first use, so that a class registered by a static initialiser in another source finds
// the list ready whatever the initialisation order.
std::vector<ComponentClass>& Classes() {
  static std::vector<ComponentClass> classes;
  return classes;
}
std::mutex& ClassesMutex() {
  static std::mutex m;
  return m;
}
std::atomic<int32_t> g_liveObjects{0};

class ClassFactory final : public IClassFactory {
public:
  explicit ClassFactory(ComponentCreator pfnCreate) : pfnCreate_(pfnCreate) {
    ComponentObjectCreated();
  }
  ~ClassFactory() { ComponentObjectDestroyed(); }

  int32_t CreateInstance(IAudioJoin** ppObject) override {
    if (!ppObject) return E_POINTER;
    *ppObject = nullptr;
    try {
      *ppObject = pfnCreate_();
    } catch (const std::bad_alloc&) {
      // A creator that throws assigns nothing, so the host still sees the null stored above.
      return E_OUTOFMEMORY;
    }
    return *ppObject ? S_OK : E_OUTOFMEMORY;
  }
  int32_t LockServer(VBOOL bLock) override {
    // A lock counts like a live object, so each one needs its own unlock before the library may
    // go.
    if (IsTrue(bLock))
      ComponentObjectCreated();
    else
      ComponentObjectDestroyed();
    return S_OK;
  }
  // No references are counted: the first Release ends the factory.
  void Release() override { delete this; }

private:
  ComponentCreator pfnCreate_;
};

} // namespace

bool RegisterComponentClass(const char* sIdentifier, ComponentCreator pfnCreate) {
  std::lock_guard lock(ClassesMutex());
  // An identifier registered twice stays listed twice, and the search returns the earlier entry.
  Classes().push_back({sIdentifier, pfnCreate});
  return true;
}

ComponentCreator FindComponentClass(const char* sIdentifier) {
  if (!sIdentifier) return nullptr;
  std::lock_guard lock(ClassesMutex());
  for (const auto& c : Classes())
    if (std::strcmp(c.sIdentifier, sIdentifier) == 0) return c.pfnCreate;
  return nullptr;
}

void ComponentObjectCreated() { ++g_liveObjects; }
void ComponentObjectDestroyed() { --g_liveObjects; }
int32_t LiveComponentObjects() { return g_liveObjects.load(); }

} // namespace trackfuse

using namespace trackfuse;

extern "C" int32_t DllGetClassObject(const char* sIdentifier, IClassFactory** ppFactory) {
  if (!ppFactory) return E_POINTER;
  *ppFactory = nullptr;
  ComponentCreator pfnCreate = FindComponentClass(sIdentifier);
  if (!pfnCreate) return CLASS_E_CLASSNOTAVAILABLE;
  *ppFactory = new (std::nothrow) ClassFactory(pfnCreate);
  return *ppFactory ? S_OK : E_OUTOFMEMORY;
}

extern "C" int32_t DllCanUnloadNow() { return LiveComponentObjects() == 0 ? S_OK : S_FALSE; }

// Classes are known to the factory as soon as the library is loaded; there
// is no system registry to write on this platform.
extern "C" int32_t DllRegisterServer() { return S_OK; }
extern "C" int32_t DllUnregisterServer() { return S_OK; }
