#pragma once
// The requests of ASPI for Win32 over the process's drives: one adapter
// per SCSI host that has optical drives, and one for the virtual drives;
// addresses as IOCTL_SCSI_GET_ADDRESS reports them. Every request has its
// final status when Send returns.

#include <cstdint>

#include "platform/cdrom/DriveRegistry.h"
#include "platform/cdrom/wnaspi32.h"

namespace trackfuse::aspi {

class AspiService {
public:
  static constexpr uint8_t kMaxTargets = 32;
  static constexpr uint32_t kMaxTransfer = 0x10000;

  explicit AspiService(cdrom::DriveRegistry& registry) : registry_(registry) {}

  uint32_t SupportInfo() const;
  // The record's final SRB_Status.
  uint8_t Send(void* pSrb);

private:
  uint8_t HostAdapterInquiry(SRB_HAInquiry& srb) const;
  uint8_t DeviceType(SRB_GDEVBlock& srb);
  uint8_t DiskInfo(SRB_GetDiskInfo& srb);
  uint8_t ExecScsi(SRB_ExecSCSICmd& srb);

  cdrom::DriveRegistry& registry_;
};

} // namespace trackfuse::aspi
