#pragma once
// Drive access through the CD-ROM driver's own control codes: TOC, raw audio
// reads, eject and load. Needs only read access to the device.

#include "Control/cd/cDriveTableAccess.h"

namespace trackfuse {

class cdIOCTL final : public cDriveTableAccess {
public:
  int32_t InitMe() override;
  int32_t GetTOC(std::unique_ptr<cTOC>& toc) override;
  int32_t ReadSectorsRAW(int32_t lLBA, int32_t lSectors, void* pBuffer) override;
  int32_t OpenCD() override;
  int32_t CloseCD() override;
  bool IsDiscPresent() override;

private:
  // True when the control call on the selected drive succeeded; cbReturned
  // tells the output bytes. False when nothing is selected.
  bool Control(uint32_t dwCode, void* pIn, uint32_t cbIn, void* pOut, uint32_t cbOut,
               uint32_t& cbReturned);
};

} // namespace trackfuse
