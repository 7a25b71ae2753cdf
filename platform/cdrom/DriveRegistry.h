#pragma once
// The drives of this process, one set shared by everything loaded in it
// (the component, the ASPI service, the suites): this machine's optical
// drives, found once, on the first letters from B, and virtual drives on the
// letters left. Safe to use from several threads.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cdrom/RealDriveScanner.h"
#include "platform/cdrom/VirtualDrive.h"
#include "platform/cdrom/VirtualHandleTable.h"
#include "platform/common/UniqueFd.h"

namespace trackfuse::cdrom {

struct DriveSlot {
  char cLetter = 0;
  std::shared_ptr<VirtualDrive> virtualDrive; // null for a real drive
  RealDriveInfo real;                         // for a real drive
  SCSI_ADDRESS address;

  bool IsVirtual() const { return virtualDrive != nullptr; }
  // Vendor, product and revision joined by spaces.
  std::string Name() const;
};

class DriveRegistry {
public:
  static constexpr char kFirstLetter = 'B';
  static constexpr char kLastLetter = 'Z';
  // Targets on the virtual adapter: one per letter.
  static constexpr uint8_t kVirtualTargets = kLastLetter - kFirstLetter + 1;

  static DriveRegistry& Instance();
  explicit DriveRegistry(std::vector<RealDriveInfo> realDrives);

  std::optional<DriveSlot> Find(char cLetter);
  std::vector<DriveSlot> All();
  std::optional<DriveSlot> FindByAddress(uint8_t port, uint8_t target, uint8_t lun);
  // The virtual drives' adapter: the one after the real drives' adapters.
  uint8_t VirtualPort() const { return virtualPort_; }
  uint8_t AdapterCount() const { return static_cast<uint8_t>(virtualPort_ + 1); }

  // False when the letter is taken or outside B to Z (wanted 0: the lowest
  // free one); cLetter is the drive's letter on success.
  bool Attach(std::unique_ptr<DiscImage> image, char cWanted, char& cLetter);
  bool Detach(char cLetter);

  VirtualHandleTable& Handles() { return handles_; }
  // A descriptor of the real drive on cLetter for commands that arrive
  // without a handle (ASPI), opened on first use; -1 when it cannot be.
  int SharedDescriptor(char cLetter);

private:
  mutable std::mutex mutex_;
  std::vector<DriveSlot> slots_; // letters ascending
  std::vector<std::pair<char, UniqueFd>> shared_;
  uint8_t virtualPort_ = 0;
  VirtualHandleTable handles_;
};

char NormalizedLetter(char c);

} // namespace trackfuse::cdrom
