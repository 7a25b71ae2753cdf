#pragma once
// The CD drives a device-handle method found, each open from the scan until
// the table is closed, and which of them is selected.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/cd/mdlDevIO.h"

namespace trackfuse {

class DriveTable {
public:
  DriveTable() = default;
  ~DriveTable() { Close(); }
  DriveTable(const DriveTable&) = delete;
  DriveTable& operator=(const DriveTable&) = delete;

  // Closes what was open, then opens every CD drive that allows dwAccess.
  void Open(uint32_t dwAccess);
  // Closes every handle; nothing is listed or selected afterwards.
  void Close();

  int32_t Count() const { return static_cast<int32_t>(Drives_.size()); }
  // nullptr outside 0 to Count - 1.
  DriveDevice* At(int32_t lIndex);
  const DriveDevice* At(int32_t lIndex) const;
  // CDA_OK, or CDA_OUT_OF_RANGE leaving the selection as it was.
  int32_t Select(int32_t lIndex);
  // nullptr before the first successful Select.
  DriveDevice* Selected() { return At(Selected_); }

  std::string Letter(int32_t lIndex) const;
  std::string Name(int32_t lIndex) const;

private:
  std::vector<DriveDevice> Drives_;
  int32_t Selected_ = -1;
};

} // namespace trackfuse
