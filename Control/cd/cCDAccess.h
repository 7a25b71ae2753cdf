#pragma once
// One way of reaching the machine's CD drives: finds and names them, reads a
// disc's table of contents and its raw audio sectors, opens and closes the tray.
// Devices are numbered 0 to DeviceCount - 1; one at a time is selected.

#include <cstdint>
#include <memory>
#include <string>

#include "Control/cd/cTOC.h"

namespace trackfuse {

inline constexpr int32_t CDA_OK = 0;
inline constexpr int32_t CDA_OUT_OF_RANGE = 3;
// Method unavailable, no drive found, or a command failed.
inline constexpr int32_t CDA_FAILED = 4;
inline constexpr int32_t CDA_READ_FAILED = 5;
inline constexpr int32_t CDA_NO_DEVICE = 9;

class cCDAccess {
public:
  virtual ~cCDAccess() = default;

  // CDA_OK when ready with at least one drive.
  virtual int32_t InitMe() = 0;
  virtual int32_t DeInitMe() = 0;
  virtual int32_t SelectDevice(int32_t lIndex) = 0;
  // The drive letter as a one-character text; empty for an unknown index.
  virtual std::string DeviceChar(int32_t lIndex) const = 0;
  virtual std::string DeviceName(int32_t lIndex) const = 0;
  virtual int32_t DeviceCount() const = 0;
  // On CDA_OK toc holds a new, filled table; on failure it is left as it was.
  virtual int32_t GetTOC(std::unique_ptr<cTOC>& toc) = 0;
  // CDA_OK only when all lSectors * kRawSectorBytes bytes were written to pBuffer.
  virtual int32_t ReadSectorsRAW(int32_t lLBA, int32_t lSectors, void* pBuffer) = 0;
  virtual int32_t OpenCD() = 0;
  virtual int32_t CloseCD() = 0;
  virtual bool IsDiscPresent() = 0;
};

} // namespace trackfuse
