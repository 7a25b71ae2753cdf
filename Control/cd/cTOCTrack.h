#pragma once
// One entry of a disc's table of contents: the 8-byte track descriptor a
// drive returns for it (READ TOC, format 0), kept as the drive sent it.

#include <array>
#include <cstdint>
#include <span>

#include "platform/blocks/TocReplyBlock.h"

namespace trackfuse {

inline constexpr int32_t kTrackDescriptorBytes = TocDescriptor::kBytes;
inline constexpr uint8_t kLeadOutTrackNumber = TocDescriptor::kLeadOutTrack;

class cTOCTrack {
public:
  // Big-endian, signed: the start address as an LBA.
  int32_t StartLBA() const;
  uint8_t TrackNumber() const { return Descriptor_[2]; }
  uint8_t ADR() const { return Descriptor_[1] >> 4; }
  uint8_t CTL() const { return Descriptor_[1] & 0x0F; }
  // Everything but a data track (CONTROL bit 2 set, bit 3 clear) plays as audio.
  bool IsAudio() const;

  void SetDescriptor(std::span<const uint8_t, kTrackDescriptorBytes> descriptor);

private:
  std::array<uint8_t, kTrackDescriptorBytes> Descriptor_{};
};

} // namespace trackfuse
