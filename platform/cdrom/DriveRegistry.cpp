/*
 * Keeps the process's drives in one letter-sorted list guarded by a single mutex. The constructor
 * fills in the real drives, and Attach and Detach later add and remove virtual ones only. Lookups
 * hand out copies of slots, so a caller can go on using a virtual drive through its shared pointer
 * after Detach has removed it from the list.
 */
#include "platform/cdrom/DriveRegistry.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>

namespace trackfuse::cdrom {

// Gives 0 for letters outside the range: 'd' becomes 'D', 'a' becomes 0. No slot has letter 0, so
// lookups with a bad letter simply find nothing. The unsigned cast matters because toupper is
// undefined for negative char values.
char NormalizedLetter(char c) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper >= DriveRegistry::kFirstLetter && upper <= DriveRegistry::kLastLetter ? upper : 0;
}

std::string DriveSlot::Name() const {
  if (IsVirtual()) return "TRKFUSE Virtual CD-ROM 1.00";
  return real.sVendor + " " + real.sProduct + " " + real.sRevision;
}

DriveRegistry& DriveRegistry::Instance() {
  static DriveRegistry registry(RealDriveScanner::Scan());
  return registry;
}

// Letters follow the order of realDrives, and drives beyond Z get no slot.
DriveRegistry::DriveRegistry(std::vector<RealDriveInfo> realDrives) {
  char cLetter = kFirstLetter;
  int lastPort = -1;
  for (RealDriveInfo& info : realDrives) {
    if (cLetter > kLastLetter) break;
    lastPort = std::max<int>(lastPort, info.address.PortNumber);
    DriveSlot slot;
    slot.cLetter = cLetter++;
    // The address is copied before info is moved from on the next line.
    slot.address = info.address;
    slot.real = std::move(info);
    slots_.push_back(std::move(slot));
  }
  // With real drives on ports 0 and 2 the virtual adapter is 3; with no real drives it is 0.
  virtualPort_ = static_cast<uint8_t>(std::min(lastPort + 1, 255));
}

std::optional<DriveSlot> DriveRegistry::Find(char cLetter) {
  cLetter = NormalizedLetter(cLetter);
  std::lock_guard lock(mutex_);
  for (const DriveSlot& slot : slots_)
    if (slot.cLetter == cLetter) return slot;
  return std::nullopt;
}

std::vector<DriveSlot> DriveRegistry::All() {
  std::lock_guard lock(mutex_);
  return slots_;
}

std::optional<DriveSlot> DriveRegistry::FindByAddress(uint8_t port, uint8_t target, uint8_t lun) {
  std::lock_guard lock(mutex_);
  for (const DriveSlot& slot : slots_)
    if (slot.address.PortNumber == port && slot.address.TargetId == target &&
        slot.address.Lun == lun)
      return slot;
  return std::nullopt;
}

// The lock is held from the check for a free letter to the insertion, so two callers cannot get
// the same one. The image is consumed even when this returns false.
bool DriveRegistry::Attach(std::unique_ptr<DiscImage> image, char cWanted, char& cLetter) {
  std::lock_guard lock(mutex_);
  auto taken = [&](char c) {
    return std::any_of(slots_.begin(), slots_.end(),
                       [c](const DriveSlot& slot) { return slot.cLetter == c; });
  };
  char cChosen = 0;
  if (cWanted != 0) {
    cChosen = NormalizedLetter(cWanted);
    if (cChosen == 0 || taken(cChosen)) return false;
  } else {
    for (char c = kFirstLetter; c <= kLastLetter && cChosen == 0; ++c)
      if (!taken(c)) cChosen = c;
    if (cChosen == 0) return false;
  }
  DriveSlot slot;
  slot.cLetter = cChosen;
  slot.virtualDrive = std::make_shared<VirtualDrive>(std::move(image));
  slot.address.PortNumber = virtualPort_;
  // The letter fixes the target, B being 0 and D being 2, so virtual drives never share an address
  // on their adapter.
  slot.address.TargetId = static_cast<uint8_t>(cChosen - kFirstLetter);
  slots_.push_back(std::move(slot));
  std::sort(slots_.begin(), slots_.end(),
            [](const DriveSlot& a, const DriveSlot& b) { return a.cLetter < b.cLetter; });
  cLetter = cChosen;
  return true;
}

bool DriveRegistry::Detach(char cLetter) {
  cLetter = NormalizedLetter(cLetter);
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(slots_.begin(), slots_.end(), [cLetter](const DriveSlot& slot) {
    // A real drive's letter fails this test, so real drives cannot be detached.
    return slot.cLetter == cLetter && slot.IsVirtual();
  });
  if (it == slots_.end()) return false;
  slots_.erase(it);
  return true;
}

int DriveRegistry::SharedDescriptor(char cLetter) {
  // Find locks the mutex itself, so it has to finish before the lock below is taken. The slot
  // cannot go stale in between, as real drives are never removed.
  const std::optional<DriveSlot> slot = Find(cLetter);
  if (!slot || slot->IsVirtual()) return -1;
  std::lock_guard lock(mutex_);
  // The descriptor stays owned by shared_, so callers must not close it.
  for (const auto& [c, fd] : shared_)
    if (c == slot->cLetter) return fd.Get();
  // Start and stop need write access where the kernel filters commands.
  UniqueFd fd(::open(slot->real.sDevicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  // Falls back to read-only when the device cannot be opened for writing. O_NONBLOCK lets the open
  // succeed with no disc in the drive.
  if (!fd.IsOpen())
    fd.Reset(::open(slot->real.sDevicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) return -1;
  shared_.emplace_back(slot->cLetter, std::move(fd));
  return shared_.back().second.Get();
}

} // namespace trackfuse::cdrom
