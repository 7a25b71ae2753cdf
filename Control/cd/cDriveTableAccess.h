#pragma once
// The access methods that reach drives by device handle: the table of
// drives they open, and what they answer from it alone.

#include <cstdint>
#include <functional>
#include <string>

#include "Control/cd/DriveTable.h"
#include "Control/cd/cCDAccess.h"

namespace trackfuse {

class cDriveTableAccess : public cCDAccess {
public:
  int32_t DeInitMe() override {
    Drives_.Close();
    return CDA_OK;
  }
  int32_t SelectDevice(int32_t lIndex) override { return Drives_.Select(lIndex); }
  std::string DeviceChar(int32_t lIndex) const override { return Drives_.Letter(lIndex); }
  std::string DeviceName(int32_t lIndex) const override { return Drives_.Name(lIndex); }
  int32_t DeviceCount() const override { return Drives_.Count(); }

protected:
  // Opens every drive that allows dwAccess and lets nameDrive fill in its
  // names; CDA_OK when one was found. Device handles need an NT system.
  int32_t OpenDrives(uint32_t dwAccess, const std::function<void(DriveDevice&)>& nameDrive) {
    if (GetOSVersion().dwPlatformId != VER_PLATFORM_WIN32_NT) return CDA_FAILED;
    Drives_.Open(dwAccess);
    for (int32_t i = 0; i < Drives_.Count(); ++i)
      nameDrive(*Drives_.At(i));
    return Drives_.Count() > 0 ? CDA_OK : CDA_FAILED;
  }

  DriveTable Drives_;
};

} // namespace trackfuse
