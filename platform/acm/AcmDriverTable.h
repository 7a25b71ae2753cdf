#pragma once
// The driver identifiers acmDriverEnum has handed out and the drivers opened
// with them. Both kinds of handle are checked against it, so a null, closed
// or made-up handle is refused instead of followed.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/acm/AcmDriverRegistry.h"
#include "platform/acm/acmEnum.h"

namespace trackfuse {

// A driver and the registry it belongs to, whose conversions the format
// filters ask about.
struct AcmDriverId {
  const AcmDriverRegistry* registry = nullptr;
  const IAcmDriver* driver = nullptr;
};

struct AcmOpenDriver {
  HACMDRIVERID hadid = nullptr;
};

class AcmDriverTable {
public:
  static AcmDriverTable& Instance();

  // The identifier of the registry's driver, the same one each time.
  HACMDRIVERID IdOf(const AcmDriverRegistry& registry, const IAcmDriver& driver);
  // Nothing when hadid was not handed out.
  std::optional<AcmDriverId> FindId(HACMDRIVERID hadid);

  // Null when hadid was not handed out.
  HACMDRIVER Open(HACMDRIVERID hadid);
  // Nothing when had is not open.
  std::optional<AcmDriverId> FindOpen(HACMDRIVER had, HACMDRIVERID* phadid = nullptr);
  // False when had is not open.
  bool Close(HACMDRIVER had);

private:
  std::mutex mutex_;
  // Keyed by driver: a registry that lists a driver again reuses its identifier.
  std::unordered_map<const IAcmDriver*, std::unique_ptr<AcmDriverId>> ids_;
  std::unordered_set<HACMDRIVERID> handedOut_;
  std::unordered_map<HACMDRIVER, std::unique_ptr<AcmOpenDriver>> open_;
};

} // namespace trackfuse
