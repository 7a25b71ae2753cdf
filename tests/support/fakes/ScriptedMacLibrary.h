#pragma once
// For a test's life, the component's "MACDll.dll" is the scripted library,
// playing script.

#include "Control/stream/cDLL.h"
#include "tests/support/fakes/ScriptedMac.h"

namespace trackfuse::test {

class ScriptedMacLibrary {
public:
  ScriptedMacLibrary() { SetMacScript(&script); }
  ~ScriptedMacLibrary() { SetMacScript(nullptr); }
  ScriptedMacLibrary(const ScriptedMacLibrary&) = delete;
  ScriptedMacLibrary& operator=(const ScriptedMacLibrary&) = delete;

  MacScript script;

private:
  cDLL::ScopedRedirect redirect_{"MACDll.dll", {"libtrackfuse-scripted-mac.so"}};
};

} // namespace trackfuse::test
