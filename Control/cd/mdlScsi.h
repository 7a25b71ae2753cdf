#pragma once
// The MMC command blocks the two SCSI-based methods send, and the operations
// of the drive-access contract built on them. Each method supplies only how a
// command reaches the drive.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Control/cd/cTOC.h"

namespace trackfuse {

struct ScsiCommand {
  std::array<uint8_t, 16> Cdb{};
  uint8_t Length = 0;
};

inline constexpr uint8_t kInquiryBytes = 76;

ScsiCommand InquiryCommand();
ScsiCommand TestUnitReadyCommand();
ScsiCommand ReadTocCommand(); // format 0, LBA addresses, from the first track
ScsiCommand StartStopUnitCommand(bool bLoad);
ScsiCommand ReadCdCommand(int32_t lLBA, int32_t lSectors); // whole 2352-byte sectors

// How a command fared: whether the drive carried it out without error, and
// how many data bytes it delivered.
struct ScsiOutcome {
  bool bSucceeded = false;
  uint32_t cbTransferred = 0;
};
// Sends one command with data (if any) from the drive into pData.
using ScsiSend = std::function<ScsiOutcome(const ScsiCommand&, void* pData, uint32_t cbData)>;

// True when sense data names an error: a fixed or descriptor format whose
// sense key is neither NO SENSE nor RECOVERED ERROR.
bool SenseReportsError(const uint8_t* pSense, size_t cbSense);

struct InquiryNames {
  std::string Vendor;
  std::string Product;
  std::string Revision;
};
// Empty names when the drive does not answer.
InquiryNames ScsiInquire(const ScsiSend& send);

// The contract's results: CDA_OK, CDA_FAILED, CDA_READ_FAILED.
int32_t ScsiReadTOC(const ScsiSend& send, std::unique_ptr<cTOC>& toc);
int32_t ScsiReadSectors(const ScsiSend& send, int32_t lLBA, int32_t lSectors, void* pBuffer);
int32_t ScsiStartStop(const ScsiSend& send, bool bLoad);
bool ScsiUnitReady(const ScsiSend& send);

} // namespace trackfuse
