#pragma once
// Drive access by SCSI pass-through: the MMC commands go straight to each
// drive through its open device handle. Opening for pass-through needs read
// and write access; drives that refuse it are not listed.

#include "Control/cd/cDriveTableAccess.h"
#include "Control/cd/mdlScsi.h"

namespace trackfuse {

class cdSPTI final : public cDriveTableAccess {
public:
  static constexpr uint32_t kTimeOutSeconds = 5;

  int32_t InitMe() override;
  int32_t GetTOC(std::unique_ptr<cTOC>& toc) override;
  int32_t ReadSectorsRAW(int32_t lLBA, int32_t lSectors, void* pBuffer) override;
  int32_t OpenCD() override;
  int32_t CloseCD() override;
  bool IsDiscPresent() override;

private:
  static ScsiSend SendTo(const DriveDevice& device);
  static ScsiOutcome ExecCommand(const DriveDevice& device, const ScsiCommand& command, void* pData,
                                 uint32_t cbData);
};

} // namespace trackfuse
