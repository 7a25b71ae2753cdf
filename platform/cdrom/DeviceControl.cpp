// GetDriveTypeA, CreateFileA, CloseHandle, DeviceIoControl: the drive
// letters of the registry, their handles, and each request carried out on
// the drive a handle stands for.
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/cdrom/DeviceControlCall.h"
#include "platform/cdrom/DriveRegistry.h"
#include "platform/cdrom/LinuxCdromDrive.h"
#include "platform/cdrom/cdrom.h"

namespace trackfuse::cdrom {

namespace {

// Per thread, so a failure in one thread does not change what GetLastError gives in another.
thread_local uint32_t tLastError = ERROR_SUCCESS;

// Records the error and hands back the caller's own failure value, so both fit in one return
// statement.
template <typename T> T Failed(uint32_t lError, T result) {
  tLastError = lError;
  return result;
}

// "X:" or "X:\" -> X; "\\.\X:" -> X (bDevicePath); 0 otherwise.
char LetterOf(std::string_view text, bool bDevicePath) {
  if (bDevicePath) {
    if (text.substr(0, 4) != "\\\\.\\") return 0;
    text.remove_prefix(4);
    if (text.size() != 2) return 0;
  } else if (text.size() != 2 && !(text.size() == 3 && (text[2] == '\\' || text[2] == '/'))) {
    return 0;
  }
  // The cast to unsigned char keeps toupper defined for bytes above 127. Lower case letters are
  // accepted.
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text[1] == ':' && c >= 'A' && c <= 'Z' ? c : 0;
}

// The slot whose real drive this descriptor is open on.
std::optional<DriveSlot> RealSlotOf(int fd) {
  struct stat st;
  // st_rdev identifies a block device whatever path it was opened by, so the descriptor alone is
  // enough; a regular file, a socket or a closed descriptor finds no slot.
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
  for (const DriveSlot& slot : DriveRegistry::Instance().All())
    if (!slot.IsVirtual() && slot.real.rdev == st.st_rdev) return slot;
  return std::nullopt;
}

} // namespace

uint32_t GetLastError() { return tLastError; }

// Leaves the last error untouched. A well-formed root without a slot gives DRIVE_NO_ROOT_DIR, a
// null or malformed one DRIVE_UNKNOWN.
uint32_t GetDriveTypeA(const char* lpRootPathName) {
  const char cLetter = lpRootPathName ? LetterOf(lpRootPathName, false) : 0;
  if (cLetter == 0) return DRIVE_UNKNOWN;
  return DriveRegistry::Instance().Find(cLetter) ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR;
}

// Takes only the "\\.\X:" form with OPEN_EXISTING. A virtual drive gets its handle from the
// registry's table, a real one is a plain file descriptor; CloseHandle and DeviceIoControl tell
// them apart by asking the table first.
HANDLE CreateFileA(const char* lpFileName, uint32_t dwDesiredAccess, uint32_t /*dwShareMode*/,
                   uint32_t dwCreationDisposition) {
  const char cLetter = lpFileName ? LetterOf(lpFileName, true) : 0;
  if (cLetter == 0 || dwCreationDisposition != OPEN_EXISTING)
    return Failed(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  DriveRegistry& registry = DriveRegistry::Instance();
  const std::optional<DriveSlot> slot = registry.Find(cLetter);
  if (!slot) return Failed(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  // Write access is settled here for the life of the handle, and SCSI pass-through is refused
  // later without it.
  const bool bWrite = dwDesiredAccess & GENERIC_WRITE;
  if (slot->IsVirtual()) {
    if (bWrite && slot->virtualDrive->ReadOnlyDevice())
      return Failed(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    const int fd = registry.Handles().Open(slot->virtualDrive, slot->cLetter, bWrite);
    if (fd < 0) return Failed(ERROR_GEN_FAILURE, INVALID_HANDLE_VALUE);
    tLastError = ERROR_SUCCESS;
    return fd;
  }
  // Without O_NONBLOCK a drive without a disc cannot be opened at all.
  const int fd =
      ::open(slot->real.sDevicePath.c_str(), (bWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failed(LinuxCdromDrive::ErrorForErrno(errno), INVALID_HANDLE_VALUE);
  tLastError = ERROR_SUCCESS;
  return fd;
}

// A descriptor that is not in the table is closed only if it is open on a registered real drive;
// some other descriptor of the process is refused and stays open.
int32_t CloseHandle(HANDLE hObject) {
  if (DriveRegistry::Instance().Handles().Close(hObject)) return 1;
  if (!RealSlotOf(hObject)) return Failed(ERROR_INVALID_HANDLE, 0);
  return ::close(hObject) == 0 ? 1 : Failed(ERROR_INVALID_HANDLE, 0);
}

int32_t DeviceIoControl(HANDLE hDevice, uint32_t dwIoControlCode, void* lpInBuffer,
                        uint32_t nInBufferSize, void* lpOutBuffer, uint32_t nOutBufferSize,
                        uint32_t* lpBytesReturned, void* /*lpOverlapped*/) {
  uint32_t cbReturned = 0;
  const DeviceBuffers buffers{lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize};
  uint32_t lError = ERROR_INVALID_HANDLE;
  VirtualHandleTable::Target target;
  if (DriveRegistry::Instance().Handles().Find(hDevice, target)) {
    if (!target.drive) {
      lError = ERROR_NOT_READY; // detached while the handle was open
    } else {
      // The address is looked up at each call; when the letter is no longer registered, a default
      // address is used.
      const std::optional<DriveSlot> slot = DriveRegistry::Instance().Find(target.cLetter);
      const SCSI_ADDRESS address = slot ? slot->address : SCSI_ADDRESS();
      lError = DeviceControlCall(*target.drive, address, target.bCanWrite)
                   .Run(dwIoControlCode, buffers, cbReturned);
    }
  } else if (const std::optional<DriveSlot> slot = RealSlotOf(hDevice)) {
    // A real drive's handle has no table entry to hold its access mode, so the mode is read back
    // from the descriptor.
    const int flags = ::fcntl(hDevice, F_GETFL);
    const bool bCanWrite = flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
    LinuxCdromDrive drive(hDevice);
    lError = DeviceControlCall(drive, slot->address, bCanWrite)
                 .Run(dwIoControlCode, buffers, cbReturned);
  }
  // Filled in on failure as well, with 0.
  if (lpBytesReturned) *lpBytesReturned = cbReturned;
  tLastError = lError;
  return lError == ERROR_SUCCESS ? 1 : 0;
}

} // namespace trackfuse::cdrom
