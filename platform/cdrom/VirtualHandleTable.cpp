/*
 * Hands out real file descriptors as handles of virtual drives and maps them back to their drive.
 * Open records the device and inode of a fresh memory file, and later lookups compare these with
 * what the number refers to now, since a caller may have closed it and the system reused it. Open
 * and Size also sweep out entries whose handle is gone.
 */
#include "platform/cdrom/VirtualHandleTable.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace trackfuse::cdrom {

bool VirtualHandleTable::StillOurs(const Entry& entry) {
  struct stat st;
  return ::fstat(entry.fd, &st) == 0 && st.st_dev == entry.dev && st.st_ino == entry.ino;
}

void VirtualHandleTable::DropClosedLocked() {
  std::erase_if(entries_, [](const Entry& entry) { return !StillOurs(entry); });
}

int VirtualHandleTable::Open(const std::shared_ptr<VirtualDrive>& drive, char cLetter,
                             bool bCanWrite) {
  std::lock_guard lock(mutex_);
  DropClosedLocked();
  const std::string sName = std::string("trackfuse-drive-") + cLetter;
  UniqueFd handle(::memfd_create(sName.c_str(), MFD_CLOEXEC));
  if (!handle.IsOpen()) return -1;
  UniqueFd keep(::fcntl(handle.Get(), F_DUPFD_CLOEXEC, 0));
  struct stat st;
  if (!keep.IsOpen() || ::fstat(handle.Get(), &st) != 0) return -1;
  // The entry remembers only the number of the handle; the descriptor itself goes to the caller,
  // and keep is the table's own duplicate.
  entries_.push_back(
      {handle.Get(), st.st_dev, st.st_ino, std::move(keep), drive, cLetter, bCanWrite});
  return handle.Release();
}

bool VirtualHandleTable::Find(int fd, Target& target) {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.fd != fd || !StillOurs(entry)) continue;
    // The table holds the drive weakly, so a valid handle can yield a null drive and callers have
    // to check for it.
    target = {entry.drive.lock(), entry.cLetter, entry.bCanWrite};
    return true;
  }
  return false;
}

bool VirtualHandleTable::Close(int fd) {
  std::lock_guard lock(mutex_);
  // A second Close of the same number finds no match and returns false, leaving alone a file that
  // has since taken over the number.
  const auto it = std::find_if(entries_.begin(), entries_.end(), [fd](const Entry& entry) {
    return entry.fd == fd && StillOurs(entry);
  });
  if (it == entries_.end()) return false;
  ::close(fd);
  entries_.erase(it);
  return true;
}

size_t VirtualHandleTable::Size() {
  std::lock_guard lock(mutex_);
  DropClosedLocked();
  return entries_.size();
}

} // namespace trackfuse::cdrom
