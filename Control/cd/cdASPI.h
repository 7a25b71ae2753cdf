#pragma once
// Drive access through the ASPI for Win32 library: drives are found by host
// adapter, target and LUN, and the MMC commands go to them as ASPI requests.

#include <string>
#include <vector>

#include "Control/cd/AspiBinding.h"
#include "Control/cd/cCDAccess.h"
#include "Control/cd/mdlScsi.h"

namespace trackfuse {

struct AspiDevice {
  uint8_t HaId = 0;
  uint8_t Target = 0;
  uint8_t Lun = 0;
  std::string Vendor;
  std::string Product;
  std::string Revision;
};

class cdASPI final : public cCDAccess {
public:
  int32_t InitMe() override;
  // The library stays loaded and the table as it is until the object goes.
  int32_t DeInitMe() override;
  int32_t SelectDevice(int32_t lIndex) override;
  std::string DeviceChar(int32_t lIndex) const override;
  std::string DeviceName(int32_t lIndex) const override;
  int32_t DeviceCount() const override { return static_cast<int32_t>(Devices_.size()); }
  int32_t GetTOC(std::unique_ptr<cTOC>& toc) override;
  int32_t ReadSectorsRAW(int32_t lLBA, int32_t lSectors, void* pBuffer) override;
  int32_t OpenCD() override;
  int32_t CloseCD() override;
  bool IsDiscPresent() override;

private:
  int32_t AdapterCount() const;
  void ScanDevices();
  void InquireDevice(AspiDevice& device) const;
  const AspiDevice* SelectedDevice() const;
  ScsiSend SendTo(const AspiDevice& device) const;
  ScsiOutcome ExecCommand(const AspiDevice& device, const ScsiCommand& command, void* pData,
                          uint32_t cbData) const;
  // The request's status once it has left the pending state (or failed to).
  uint8_t AwaitCompletion(const aspi::SRB_ExecSCSICmd& request) const;

  AspiBinding Aspi_;
  bool Initialised_ = false;
  std::vector<AspiDevice> Devices_;
  int32_t Selected_ = -1;
};

} // namespace trackfuse
