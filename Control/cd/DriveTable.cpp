/*
 * Keeps the open drive handles and the index of the selected drive. Lookups go through At, which
 * turns a bad index into nullptr, so Letter and Name answer with an empty text and Select with an
 * error code.
 */
#include "Control/cd/DriveTable.h"

#include "Control/cd/cCDAccess.h"

namespace trackfuse {

void DriveTable::Open(uint32_t dwAccess) {
  // Closing first also drops the selection, so an index into the old list cannot pick a drive from
  // the new one.
  Close();
  Drives_ = OpenCdDrives(dwAccess);
}

void DriveTable::Close() {
  for (DriveDevice& drive : Drives_)
    FileClose(drive.File);
  Drives_.clear();
  Selected_ = -1;
}

DriveDevice* DriveTable::At(int32_t lIndex) {
  // The test for negative values also covers the unselected state: Selected_ is then -1 and
  // Selected returns nullptr.
  return lIndex >= 0 && lIndex < Count() ? &Drives_[static_cast<size_t>(lIndex)] : nullptr;
}

const DriveDevice* DriveTable::At(int32_t lIndex) const {
  return lIndex >= 0 && lIndex < Count() ? &Drives_[static_cast<size_t>(lIndex)] : nullptr;
}

int32_t DriveTable::Select(int32_t lIndex) {
  if (!At(lIndex)) return CDA_OUT_OF_RANGE;
  Selected_ = lIndex;
  return CDA_OK;
}

std::string DriveTable::Letter(int32_t lIndex) const {
  const DriveDevice* pDrive = At(lIndex);
  return pDrive ? pDrive->Letter : std::string();
}

std::string DriveTable::Name(int32_t lIndex) const {
  const DriveDevice* pDrive = At(lIndex);
  return pDrive ? DisplayName(pDrive->Vendor, pDrive->Product, pDrive->Revision) : std::string();
}

} // namespace trackfuse
