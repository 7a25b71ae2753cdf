#pragma once
// One of this machine's optical drives, reached through an open /dev/srN:
// SCSI commands through SG_IO, the CD-ROM codes through the kernel's CD-ROM
// ioctls (linux/cdrom.h). Borrows the descriptor.

#include <cstdint>
#include <vector>

#include "platform/cdrom/IDrive.h"

namespace trackfuse::cdrom {

class LinuxCdromDrive final : public IDrive {
public:
  // The kernel reads at most this many audio frames per request.
  static constexpr uint32_t kMaxFramesPerRead = 75;

  struct Chunk {
    int32_t lLBA;
    uint32_t lCount;
  };
  // lCount sectors from lLBA in requests the kernel takes.
  static std::vector<Chunk> ReadChunks(int32_t lLBA, uint32_t lCount);
  static uint32_t ErrorForErrno(int iErrno);

  explicit LinuxCdromDrive(int fd) : fd_(fd) {}

  ScsiReply ExecuteScsi(const ScsiRequest& request) override;
  uint32_t ReadToc(CDROM_TOC& toc) override;
  uint32_t ReadRawAudio(int32_t lLBA, uint32_t lCount, uint8_t* pDest) override;
  uint32_t CheckReady() override;
  uint32_t Eject() override;
  uint32_t Load() override;

private:
  // 0, or the GetLastError value of the failed ioctl.
  uint32_t Control(unsigned long request, void* pArgument) const;
  uint32_t Control(unsigned long request, long lArgument) const;

  int fd_;
};

} // namespace trackfuse::cdrom
