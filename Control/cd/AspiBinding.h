#pragma once
// The ASPI for Win32 library's two exports ("wnaspi32.dll"), called with the
// C calling convention. A missing export raises ComponentError(1).

#include <cstdint>

#include "Control/stream/BoundLibrary.h"
#include "platform/cdrom/wnaspi32.h"

namespace trackfuse {

class AspiBinding final : private BoundLibrary {
public:
  static constexpr const char* kLibraryName = "wnaspi32.dll";

  AspiBinding() : BoundLibrary(kLibraryName) {}

  using BoundLibrary::Load;
  using BoundLibrary::Loaded;

  uint32_t GetASPI32SupportInfo() const { return Call<uint32_t>("GetASPI32SupportInfo"); }
  uint32_t SendASPI32Command(void* pRequest) const {
    return Call<uint32_t>("SendASPI32Command", pRequest);
  }
};

} // namespace trackfuse
