/*
 * Stores a disc's track descriptors by track number, with the lead-out last, and derives track
 * lengths from neighbouring starts. TrackCount(n) must size the table before AddDescriptor can
 * store anything.
 */
#include "Control/cd/cTOC.h"

#include <cstddef>

namespace trackfuse {

void cTOC::TrackCount(int32_t n) {
  Tracks_.assign(n > 0 ? static_cast<std::size_t>(n) : 0, cTOCTrack{});
}

const cTOCTrack* cTOC::track(int32_t i) const {
  if (i < 1 || i > TrackCount()) return nullptr;
  return &Tracks_[static_cast<std::size_t>(i - 1)];
}

void cTOC::AddDescriptor(std::span<const uint8_t, kTrackDescriptorBytes> descriptor) {
  const uint8_t nTrack = descriptor[2];
  const int32_t iEntry = nTrack == kLeadOutTrackNumber ? TrackCount() : nTrack;
  if (iEntry < 1 || iEntry > TrackCount()) return;
  Tracks_[static_cast<std::size_t>(iEntry - 1)].SetDescriptor(descriptor);
}

int32_t cTOC::TrackLengthSectors(int32_t i) const {
  const cTOCTrack* pThis = track(i);
  const cTOCTrack* pNext = track(i + 1);
  if (!pThis || !pNext) return 0;
  // Subtracted in 64 bits, since two arbitrary 32-bit addresses can lie further apart than an
  // int32_t holds.
  const int64_t nSectors = int64_t{pNext->StartLBA()} - pThis->StartLBA();
  return nSectors > 0 && nSectors <= INT32_MAX ? static_cast<int32_t>(nSectors) : 0;
}

} // namespace trackfuse
