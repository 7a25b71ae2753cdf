/*
 * Keeps driver identifiers and open drivers under one mutex. Both are heap objects whose addresses
 * serve as the handles, so they stay put while the containers grow. Identifiers are never removed,
 * which is why an open driver can follow its own without checking it again. Lookups return copies,
 * so callers read the result without holding the lock.
 */
#include "platform/acm/AcmDriverTable.h"

namespace trackfuse {

AcmDriverTable& AcmDriverTable::Instance() {
  static AcmDriverTable table;
  return table;
}

HACMDRIVERID AcmDriverTable::IdOf(const AcmDriverRegistry& registry, const IAcmDriver& driver) {
  const std::lock_guard lock(mutex_);
  auto& id = ids_[&driver];
  if (!id) {
    id = std::make_unique<AcmDriverId>();
    handedOut_.insert(id.get());
  }
  // A driver object at the address of one that is gone belongs to the
  // registry that lists it now.
  id->registry = &registry;
  id->driver = &driver;
  return id.get();
}

std::optional<AcmDriverId> AcmDriverTable::FindId(HACMDRIVERID hadid) {
  const std::lock_guard lock(mutex_);
  if (!handedOut_.contains(hadid)) return std::nullopt;
  return *hadid;
}

HACMDRIVER AcmDriverTable::Open(HACMDRIVERID hadid) {
  const std::lock_guard lock(mutex_);
  if (!handedOut_.contains(hadid)) return nullptr;
  auto opened = std::make_unique<AcmOpenDriver>(AcmOpenDriver{hadid});
  // The handle is taken before the move; the object keeps its address when the map becomes its
  // owner.
  HACMDRIVER had = opened.get();
  open_.emplace(had, std::move(opened));
  return had;
}

std::optional<AcmDriverId> AcmDriverTable::FindOpen(HACMDRIVER had, HACMDRIVERID* phadid) {
  const std::lock_guard lock(mutex_);
  auto it = open_.find(had);
  if (it == open_.end()) return std::nullopt;
  if (phadid) *phadid = it->second->hadid;
  return *it->second->hadid;
}

bool AcmDriverTable::Close(HACMDRIVER had) {
  const std::lock_guard lock(mutex_);
  return open_.erase(had) == 1;
}

} // namespace trackfuse
