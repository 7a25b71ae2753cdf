#pragma once
// The MMC commands a virtual drive answers: INQUIRY, TEST UNIT READY,
// READ TOC (format 0, LBA or MSF), START STOP UNIT and READ CD of audio
// sectors. Anything else is refused as a drive refuses it (ILLEGAL REQUEST
// with its sense). Data goes only into the caller's buffer, never past its
// length.

#include <cstdint>
#include <span>

#include "platform/cdrom/ScsiExchange.h"

namespace trackfuse::cdrom {

class VirtualDrive;

class VirtualMmcTarget {
public:
  static constexpr uint8_t kInquiry = 0x12;
  static constexpr uint8_t kTestUnitReady = 0x00;
  static constexpr uint8_t kReadToc = 0x43;
  static constexpr uint8_t kStartStopUnit = 0x1B;
  static constexpr uint8_t kReadCd = 0xBE;

  explicit VirtualMmcTarget(VirtualDrive& drive) : drive_(drive) {}

  ScsiReply Execute(const ScsiRequest& request);

private:
  ScsiReply Inquiry(const ScsiRequest& request);
  ScsiReply TestUnitReady();
  ScsiReply ReadToc(const ScsiRequest& request);
  ScsiReply StartStopUnit(const ScsiRequest& request);
  ScsiReply ReadCd(const ScsiRequest& request);
  // Copies what fits of the reply, the allocation length and the buffer.
  static ScsiReply Reply(const ScsiRequest& request, std::span<const uint8_t> reply,
                         uint32_t cbAllocation);

  VirtualDrive& drive_;
};

} // namespace trackfuse::cdrom
