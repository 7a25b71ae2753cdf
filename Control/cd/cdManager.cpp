/*
 * Picks the first drive-access method that initialises and streams one track through it.
 * SelectTrack sets the track's start and length, Read copies bytes out of a small read-ahead
 * block, and FillReadAhead refills that block from the drive when it is used up. SectorOffset_ is
 * the next sector to fetch, and ReadPos_ and ReadFill_ bound the bytes not yet delivered. A rescan
 * drops the method, the track and the position together.
 */
#include "Control/cd/cdManager.h"

#include <algorithm>
#include <cstring>

#include "Control/cd/cdASPI.h"
#include "Control/cd/cdIOCTL.h"
#include "Control/cd/cdSPTI.h"
#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

namespace {

std::unique_ptr<cCDAccess> MakeAccess(CdAccessMethod method) {
  switch (method) {
  case CdAccessMethod::SPTI:
    return std::make_unique<cdSPTI>();
  case CdAccessMethod::IOCTL:
    return std::make_unique<cdIOCTL>();
  case CdAccessMethod::ASPI:
    return std::make_unique<cdASPI>();
  }
  return nullptr;
}

} // namespace

cdManager::cdManager() : Format_(MakePCMFormat(44100, 2, 16)) {}

cdManager::~cdManager() {
  CloseSource();
  ReleaseAccess();
}

std::vector<CdAccessMethod> cdManager::DefaultMethods(bool bDisableIOCTL) {
  std::vector<CdAccessMethod> methods{CdAccessMethod::SPTI};
  if (!bDisableIOCTL) methods.push_back(CdAccessMethod::IOCTL);
  methods.push_back(CdAccessMethod::ASPI);
  return methods;
}

bool cdManager::InitManager(bool bDisableIOCTL) {
  return InitManager(DefaultMethods(bDisableIOCTL));
}

bool cdManager::InitManager(const std::vector<CdAccessMethod>& methods) {
  // The list is captured by value because the function is kept in Candidates_ and run again by
  // each Rescan, after the caller's vector may be gone.
  return InitManagerFrom([methods] {
    std::vector<std::unique_ptr<cCDAccess>> candidates;
    for (CdAccessMethod method : methods)
      candidates.push_back(MakeAccess(method));
    return candidates;
  });
}

bool cdManager::InitManagerFrom(CdAccessCandidates candidates) {
  Candidates_ = std::move(candidates);
  return Rescan();
}

bool cdManager::Rescan() {
  // The old method lets go of its drives before new candidates try to open them. If none succeeds,
  // the manager is left without a method and Ready is false.
  ReleaseAccess();
  if (!Candidates_) return false;
  // Those after the chosen one are never initialised.
  for (std::unique_ptr<cCDAccess>& candidate : Candidates_()) {
    if (candidate && candidate->InitMe() == CDA_OK) {
      Access_ = std::move(candidate);
      return true;
    }
  }
  return false;
}

void cdManager::ReleaseAccess() {
  if (Access_) Access_->DeInitMe();
  Access_.reset();
  // The track belonged to the method just dropped. With a length of 0, Read answers STRM_END until
  // SelectTrack succeeds again.
  TrackStartLBA_ = TrackLength_ = 0;
  MoveTo(0);
}

int32_t cdManager::DeviceCount() const { return Access_ ? Access_->DeviceCount() : 0; }

std::string cdManager::DeviceName(int32_t lIndex) const {
  return Access_ ? Access_->DeviceName(lIndex) : std::string();
}

std::string cdManager::DeviceChar(int32_t lIndex) const {
  return Access_ ? Access_->DeviceChar(lIndex) : std::string();
}

bool cdManager::SelectDevice(int32_t lIndex) {
  return Access_ && Access_->SelectDevice(lIndex) == CDA_OK;
}

std::unique_ptr<cTOC> cdManager::GetTOC() {
  std::unique_ptr<cTOC> toc;
  if (!Access_ || Access_->GetTOC(toc) != CDA_OK) return nullptr;
  return toc;
}

int32_t cdManager::SelectTrack(uint8_t nTrack) {
  // The table is read afresh, so the track is checked against the disc that is in the drive now.
  const std::unique_ptr<cTOC> toc = GetTOC();
  // The last entry is the lead-out, not a track.
  if (!toc || nTrack == 0 || nTrack > toc->TrackCount() - 1) return CDM_OUT_OF_RANGE;
  const cTOCTrack* pTrack = toc->track(nTrack);
  // A disc that starts after track 1 leaves the entries before it empty; a
  // data track's sectors are no sound.
  const int32_t nSectors = toc->TrackLengthSectors(nTrack);
  if (pTrack->TrackNumber() != nTrack || !pTrack->IsAudio() || nSectors <= 0)
    return CDM_OUT_OF_RANGE;
  TrackStartLBA_ = pTrack->StartLBA();
  TrackLength_ = nSectors;
  // Also discards buffered sound of the track selected before.
  MoveTo(0);
  return STRM_OK;
}

bool cdManager::IsDiscPresent() { return Access_ && Access_->IsDiscPresent(); }
bool cdManager::OpenCD() { return Access_ && Access_->OpenCD() == CDA_OK; }
bool cdManager::CloseCD() { return Access_ && Access_->CloseCD() == CDA_OK; }

bool cdManager::EndOfStream() const {
  // SectorOffset_ reaches the end as soon as the last block is fetched, while its bytes may still
  // wait in the buffer; both must be used up.
  return SectorOffset_ >= TrackLength_ && ReadPos_ == ReadFill_;
}

int32_t cdManager::Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) {
  cBytesRead = 0;
  auto* pOut = static_cast<uint8_t*>(pBuffer);
  while (cBytesRead < cBytes) {
    if (ReadPos_ == ReadFill_) {
      const int32_t result = FillReadAhead();
      // Bytes copied before the end or a failure stay counted in cBytesRead, so the caller must
      // use them whatever the result.
      if (result != STRM_OK) return result;
    }
    // A request for 10000 bytes takes a full block of 9408, then 592 bytes from the next one.
    const int32_t cbTake = std::min(ReadFill_ - ReadPos_, cBytes - cBytesRead);
    std::memcpy(pOut + cBytesRead, ReadAhead_.data() + ReadPos_, static_cast<size_t>(cbTake));
    ReadPos_ += cbTake;
    cBytesRead += cbTake;
  }
  return STRM_OK;
}

int32_t cdManager::FillReadAhead() {
  if (!Access_ || SectorOffset_ >= TrackLength_) return STRM_END;
  // The last block stops at the track's end: the next track is not this one's.
  const int32_t nSectors = std::min(kSectorsPerRead, TrackLength_ - SectorOffset_);
  if (Access_->ReadSectorsRAW(TrackStartLBA_ + SectorOffset_, nSectors, ReadAhead_.data()) !=
      CDA_OK)
    return CDM_READ_FAILED;
  ReadPos_ = 0;
  ReadFill_ = nSectors * kRawSectorBytes;
  // Moved on only after a successful read, so the next Read after a failure tries the same sectors
  // again. Position uses this offset and therefore counts the whole block as soon as it is
  // fetched.
  SectorOffset_ += nSectors;
  return STRM_OK;
}

int32_t cdManager::SeekTo(int32_t Value, int32_t Mode) {
  const double dSeconds = Duration() / 1000.0;
  double dTarget = 0; // seconds from the track's start
  if (Mode == SEEK_PERCENT) {
    if (Value < 0 || Value > 100) return CDM_OUT_OF_RANGE;
    dTarget = dSeconds * Value / 100.0;
  } else if (Mode == SEEK_SECONDS) {
    if (Value < 0 || Value > dSeconds) return CDM_OUT_OF_RANGE;
    dTarget = Value;
  } else {
    // An unknown mode is accepted and leaves the position unchanged.
    return STRM_OK;
  }
  // Nothing to seek in: only its start.
  if (TrackLength_ == 0 && Value != 0) return CDM_OUT_OF_RANGE;
  // Rounding makes up for the duration being in whole milliseconds: 13501 sectors last 180013 ms,
  // so 100 percent gives 13500.975, which rounds to 13501, the track's end.
  const int64_t nSector = RoundHalfEven(dTarget * kSectorsPerSecond);
  MoveTo(static_cast<int32_t>(std::clamp<int64_t>(nSector, 0, TrackLength_)));
  return STRM_OK;
}

void cdManager::MoveTo(int32_t nSectorOffset) {
  SectorOffset_ = nSectorOffset;
  // Equal positions mark the buffer as empty; otherwise Read would first deliver sound from the
  // old place.
  ReadPos_ = ReadFill_ = 0;
}

int32_t cdManager::SectorsToMs(int32_t nSectors) {
  // At 75 sectors per second, 100 sectors give 1333 ms. The product is a double, so it can't
  // overflow an int32_t.
  return static_cast<int32_t>(RoundHalfEven(nSectors * 1000.0 / kSectorsPerSecond));
}

} // namespace trackfuse
