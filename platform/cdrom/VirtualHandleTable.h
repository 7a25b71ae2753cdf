#pragma once
// Handles of virtual drives. Each is a real descriptor (an empty memory
// file of its own), so whoever holds one may close it with close(2); the
// table keeps a duplicate of each, so that no other file can take on its
// identity while the entry lives, and drops entries whose handle was closed.

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/cdrom/VirtualDrive.h"
#include "platform/common/UniqueFd.h"

namespace trackfuse::cdrom {

class VirtualHandleTable {
public:
  struct Target {
    std::shared_ptr<VirtualDrive> drive; // null once the drive was detached
    char cLetter = 0;
    bool bCanWrite = false;
  };

  // -1 with errno set when no descriptor could be made.
  int Open(const std::shared_ptr<VirtualDrive>& drive, char cLetter, bool bCanWrite);
  // False when fd is not one of ours.
  bool Find(int fd, Target& target);
  bool Close(int fd);
  size_t Size();

private:
  struct Entry {
    int fd;
    dev_t dev;
    ino_t ino;
    UniqueFd keep;
    std::weak_ptr<VirtualDrive> drive;
    char cLetter;
    bool bCanWrite;
  };
  static bool StillOurs(const Entry& entry);
  void DropClosedLocked();

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

} // namespace trackfuse::cdrom
