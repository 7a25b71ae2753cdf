#pragma once
// Drive access through the CD-ROM driver's own control codes: TOC, raw audio
// reads, eject and load. Needs only read access to the device.

#include "Control/cd/DriveTable.h"
#include "Control/cd/cCDAccess.h"

namespace trackfuse {

class cdIOCTL final : public cCDAccess {
public:
  int32_t InitMe() override;
  int32_t DeInitMe() override;
  int32_t SelectDevice(int32_t lIndex) override { return Drives_.Select(lIndex); }
  std::string DeviceChar(int32_t lIndex) const override { return Drives_.Letter(lIndex); }
  std::string DeviceName(int32_t lIndex) const override { return Drives_.Name(lIndex); }
  int32_t DeviceCount() const override { return Drives_.Count(); }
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

  DriveTable Drives_;
};

} // namespace trackfuse
