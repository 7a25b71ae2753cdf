#include "platform/cdrom/VirtualDrive.h"

#include <algorithm>

#include "platform/cdrom/VirtualMmcTarget.h"

namespace trackfuse::cdrom {

uint32_t ErrorForSense(const SenseData& sense) {
  switch (sense.Key()) {
  case SenseData::kNotReady:
    return ERROR_NOT_READY;
  case SenseData::kMediumError:
    return ERROR_CRC;
  case SenseData::kIllegalRequest:
    // ASC 0x21 is "logical block address out of range", the one illegal request that concerns a
    // sector rather than a parameter.
    return sense.Asc() == 0x21 ? ERROR_SECTOR_NOT_FOUND : ERROR_INVALID_PARAMETER;
  default:
    return ERROR_IO_DEVICE;
  }
}

VirtualDrive::VirtualDrive(std::unique_ptr<DiscImage> image) : image_(std::move(image)) {}

// The caller must hold mutex_. It is not recursive, so code that already has the lock has to call
// this and not Ready.
bool VirtualDrive::ReadyLocked(SenseData& senseWhenNot) const {
  if (bTrayOpen_ || !bDiscPresent_) {
    senseWhenNot = SenseData::NoMedium(bTrayOpen_);
    return false;
  }
  return true;
}

bool VirtualDrive::Ready(SenseData& senseWhenNot) const {
  std::lock_guard lock(mutex_);
  return ReadyLocked(senseWhenNot);
}

void VirtualDrive::SetDiscPresent(bool bPresent) {
  std::lock_guard lock(mutex_);
  bDiscPresent_ = bPresent;
}

void VirtualDrive::SetTrayOpen(bool bOpen) {
  std::lock_guard lock(mutex_);
  bTrayOpen_ = bOpen;
}

void VirtualDrive::AddFailingSectors(int32_t lFirstLBA, int32_t lCount) {
  std::lock_guard lock(mutex_);
  failing_.push_back({lFirstLBA, lCount});
}

void VirtualDrive::ClearFailingSectors() {
  std::lock_guard lock(mutex_);
  failing_.clear();
}

void VirtualDrive::SetReadOnlyDevice(bool bReadOnly) {
  std::lock_guard lock(mutex_);
  bReadOnlyDevice_ = bReadOnly;
}

bool VirtualDrive::ReadOnlyDevice() const {
  std::lock_guard lock(mutex_);
  return bReadOnlyDevice_;
}

std::vector<TocDescriptor> VirtualDrive::TocEntries() const {
  std::vector<TocDescriptor> entries;
  for (const LaidOutTrack& track : image_->Layout().Tracks)
    entries.push_back({static_cast<uint8_t>(track.nNumber), 1, track.control, track.lStartLBA});
  return entries;
}

// Finds the lowest failing LBA within the request, or -1; the caller holds mutex_. Ranges may
// overlap and come in any order, so all are looked at. Reading 20 sectors from 90 with ranges 100
// to 104 and 95 to 96 gives 95. The sums are 64-bit so that a range near the top of int32_t does
// not wrap, and -1 is unambiguous because ReadAudio has already refused negative addresses.
int32_t VirtualDrive::FirstFailingLocked(int32_t lLBA, uint32_t lCount) const {
  int64_t lFirst = -1;
  const int64_t lEnd = static_cast<int64_t>(lLBA) + lCount;
  for (const FailingRange& range : failing_) {
    const int64_t lFrom = std::max<int64_t>(lLBA, range.lFirst);
    const int64_t lTo = std::min<int64_t>(lEnd, static_cast<int64_t>(range.lFirst) + range.lCount);
    if (lFrom < lTo && (lFirst < 0 || lFrom < lFirst)) lFirst = lFrom;
  }
  return static_cast<int32_t>(lFirst);
}

bool VirtualDrive::ReadAudio(int32_t lLBA, uint32_t lCount, uint8_t* pDest, SenseData& sense,
                             uint32_t& lSectorsRead) const {
  lSectorsRead = 0;
  // Held through the image read as well, so the tray, the disc and the failing ranges cannot
  // change halfway through a request.
  std::lock_guard lock(mutex_);
  if (!ReadyLocked(sense)) return false;
  const int64_t lEnd = static_cast<int64_t>(lLBA) + lCount;
  if (lLBA < 0 || lEnd > image_->Layout().lLeadOutLBA) {
    sense = SenseData::LbaOutOfRange();
    return false;
  }
  const int32_t lBad = FirstFailingLocked(lLBA, lCount);
  // Only the sectors before the first bad one are read. For 10 sectors from 100 with 104 failing,
  // 4 are delivered, lSectorsRead is 4, and the sense names 104 while the call returns false.
  const uint32_t lGood = lBad < 0 ? lCount : static_cast<uint32_t>(lBad - lLBA);
  if (!image_->ReadSectors(lLBA, static_cast<int32_t>(lGood), pDest)) {
    // The BIN itself failed us; the drive cannot tell which sector.
    sense = SenseData::UnrecoveredReadError(lLBA);
    return false;
  }
  lSectorsRead = lGood;
  if (lBad >= 0) {
    sense = SenseData::UnrecoveredReadError(lBad);
    return false;
  }
  return true;
}

ScsiReply VirtualDrive::ExecuteScsi(const ScsiRequest& request) {
  // mutex_ must not be held here: the target calls back into Ready, ReadAudio, Load and Eject,
  // which lock it themselves.
  return VirtualMmcTarget(*this).Execute(request);
}

uint32_t VirtualDrive::ReadToc(CDROM_TOC& toc) {
  SenseData sense;
  if (!Ready(sense)) return ErrorForSense(sense);
  toc = TocReply::CdromToc(TocEntries(), image_->Layout().lLeadOutLBA);
  return ERROR_SUCCESS;
}

uint32_t VirtualDrive::ReadRawAudio(int32_t lLBA, uint32_t lCount, uint8_t* pDest) {
  SenseData sense;
  uint32_t lRead = 0;
  return ReadAudio(lLBA, lCount, pDest, sense, lRead) ? ERROR_SUCCESS : ErrorForSense(sense);
}

uint32_t VirtualDrive::CheckReady() {
  SenseData sense;
  return Ready(sense) ? ERROR_SUCCESS : ErrorForSense(sense);
}

uint32_t VirtualDrive::Eject() {
  SetTrayOpen(true);
  return ERROR_SUCCESS;
}

uint32_t VirtualDrive::Load() {
  SetTrayOpen(false);
  return ERROR_SUCCESS;
}

} // namespace trackfuse::cdrom
