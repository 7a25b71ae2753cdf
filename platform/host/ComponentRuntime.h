#pragma once
// The component runtime: classes a host can create by identifier, and the
// count of live objects that decides whether the library may be unloaded.

#include <cstdint>

#include "trackfuse/AudioJoin.h"

namespace trackfuse {

using ComponentCreator = IAudioJoin* (*)();

// Registers sIdentifier (text with static lifetime); returns true so that it
// can initialise a static.
bool RegisterComponentClass(const char* sIdentifier, ComponentCreator pfnCreate);
ComponentCreator FindComponentClass(const char* sIdentifier);

void ComponentObjectCreated();
void ComponentObjectDestroyed();
int32_t LiveComponentObjects();

} // namespace trackfuse
