#pragma once
// One DeviceIoControl request on a drive: checks the caller's records and
// buffers, carries the request out and writes the reply records.

#include <cstdint>

#include "platform/cdrom/IDrive.h"

namespace trackfuse::cdrom {

struct DeviceBuffers {
  void* pIn = nullptr;
  uint32_t cbIn = 0;
  void* pOut = nullptr;
  uint32_t cbOut = 0;
};

class DeviceControlCall {
public:
  DeviceControlCall(IDrive& drive, const SCSI_ADDRESS& address, bool bCanWrite)
      : drive_(drive), address_(address), bCanWrite_(bCanWrite) {}

  // 0 or a GetLastError value; cbReturned the bytes of the reply.
  uint32_t Run(uint32_t dwIoControlCode, const DeviceBuffers& buffers, uint32_t& cbReturned);

private:
  uint32_t PassThrough(const DeviceBuffers& buffers, uint32_t& cbReturned);
  uint32_t ReadToc(const DeviceBuffers& buffers, uint32_t& cbReturned);
  uint32_t RawRead(const DeviceBuffers& buffers, uint32_t& cbReturned);
  uint32_t Geometry(const DeviceBuffers& buffers, uint32_t& cbReturned);

  IDrive& drive_;
  SCSI_ADDRESS address_;
  bool bCanWrite_;
};

} // namespace trackfuse::cdrom
