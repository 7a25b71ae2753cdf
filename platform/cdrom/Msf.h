#pragma once
// Minute:second:frame addresses of audio CDs: 75 frames to the second, and
// LBA 0 at 00:02:00, after the two-second gap every disc starts with.

#include <cstdint>
#include <span>

namespace trackfuse::cdrom {

inline constexpr int32_t kFramesPerSecond = 75;
inline constexpr int32_t kFramesBeforeLba0 = 150;

struct Msf {
  uint8_t nMinute = 0;
  uint8_t nSecond = 0;
  uint8_t nFrame = 0;
};

constexpr int32_t FramesOf(int32_t nMinute, int32_t nSecond, int32_t nFrame) {
  return (nMinute * 60 + nSecond) * kFramesPerSecond + nFrame;
}

constexpr Msf MsfOfFrames(int32_t lFrames) {
  return {static_cast<uint8_t>(lFrames / (60 * kFramesPerSecond)),
          static_cast<uint8_t>(lFrames / kFramesPerSecond % 60),
          static_cast<uint8_t>(lFrames % kFramesPerSecond)};
}

// The addresses of MMC wrap: minutes 90 to 99 name the region before the
// disc's start, LBAs -45150 to -151.
inline constexpr int32_t kWrapMinute = 90;
inline constexpr int32_t kFramesOnScale = FramesOf(100, 0, 0);

constexpr int32_t LbaOfMsf(const Msf& msf) {
  const int32_t lFrames = FramesOf(msf.nMinute, msf.nSecond, msf.nFrame);
  return (msf.nMinute >= kWrapMinute ? lFrames - kFramesOnScale : lFrames) - kFramesBeforeLba0;
}

constexpr Msf MsfOfLba(int32_t lLBA) {
  const int32_t lFrames = lLBA + kFramesBeforeLba0;
  return MsfOfFrames(lFrames < 0 ? lFrames + kFramesOnScale : lFrames);
}

// The LBA of a TOC descriptor's address: reserved byte, minute, second, frame.
// Read without the wrap, as the device layer renders a disc that runs past
// 90 minutes: its own tables read back whole.
constexpr int32_t LbaOfAddress(std::span<const uint8_t, 4> address) {
  return FramesOf(address[1], address[2], address[3]) - kFramesBeforeLba0;
}

} // namespace trackfuse::cdrom
