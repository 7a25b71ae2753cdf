/*
 * Decodes the start address and the audio flag from a stored 8-byte track descriptor.
 */
#include "Control/cd/cTOCTrack.h"

#include <algorithm>

#include "platform/common/Endian.h"

namespace trackfuse {

namespace {
constexpr uint8_t kControlDataTrack = 0x4;
constexpr uint8_t kControlFourChannel = 0x8;
} // namespace

int32_t cTOCTrack::StartLBA() const {
  return static_cast<int32_t>(endian::GetBE32(Descriptor_.data() + 4));
}

bool cTOCTrack::IsAudio() const {
  // Values 0x4 to 0x7 mean data. With bit 3 also set, as in 0xC, the track counts as audio.
  return (CTL() & (kControlDataTrack | kControlFourChannel)) != kControlDataTrack;
}

void cTOCTrack::SetDescriptor(std::span<const uint8_t, kTrackDescriptorBytes> descriptor) {
  std::ranges::copy(descriptor, Descriptor_.begin());
}

} // namespace trackfuse
