#pragma once
// What the codec catalogue reports while a call runs; the component passes
// it on as its own events.

#include <cstdint>
#include <string>

namespace trackfuse {

class IAcmCatalogueEvents {
public:
  virtual ~IAcmCatalogueEvents() = default;

  virtual void TagCodecs(const std::string& sTagName) = 0;
  virtual void TagFormats(const std::string& sTagFormat) = 0;
  virtual void CatalogueError(int32_t lErrNum, const std::string& sText) = 0;
};

} // namespace trackfuse
