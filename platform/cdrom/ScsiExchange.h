#pragma once
// One SCSI command as the device layer carries it, and how it ended.

#include <cstdint>

#include "platform/cdrom/SenseData.h"

namespace trackfuse::cdrom {

enum class DataDirection { kNone, kIn, kOut };

struct ScsiRequest {
  const uint8_t* pCdb = nullptr;
  uint8_t cbCdb = 0;
  DataDirection direction = DataDirection::kNone;
  uint8_t* pData = nullptr;
  uint32_t cbData = 0;
  uint32_t lTimeoutSeconds = 5;
};

struct ScsiReply {
  static constexpr uint8_t kGood = 0x00;
  static constexpr uint8_t kCheckCondition = 0x02;

  // False when the command never reached the device (no such device, a
  // transport failure); status and sense are then meaningless.
  bool bDelivered = false;
  uint32_t lError = 0; // a GetLastError value when not delivered
  uint8_t status = kGood;
  SenseData sense;
  uint8_t cbSense = 0; // sense bytes valid (0 when status is good)
  uint32_t cbTransferred = 0;

  static ScsiReply Good(uint32_t cbTransferred);
  static ScsiReply Check(const SenseData& sense, uint32_t cbTransferred = 0);
  static ScsiReply NotDelivered(uint32_t lError);
};

} // namespace trackfuse::cdrom
