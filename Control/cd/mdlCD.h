#pragma once
// Disc constants and the minute:second:frame address arithmetic of audio CDs.

#include <cstdint>
#include <span>
#include <string_view>

namespace trackfuse {

inline constexpr int32_t kRawSectorBytes = 2352; // 588 stereo 16-bit frames at 44100 Hz
inline constexpr int32_t kSectorsPerSecond = 75; // frames of the MSF scale, too
inline constexpr int32_t kBytesPerSecond = kRawSectorBytes * kSectorsPerSecond;
inline constexpr int32_t kMsfFramesBeforeLba0 = 150; // the two seconds before LBA 0

struct MSFAddress {
  uint8_t Minute = 0;
  uint8_t Second = 0;
  uint8_t Frame = 0;
};

// Minutes from 90 on name the region before the disc's start (negative LBAs).
int32_t MSFToLBA(const MSFAddress& msf);

// "m:s:f"; throws ComponentError(kErrInvalidCall) when the two colons are missing
// or a part is not a number.
MSFAddress MakeMSF(std::string_view sMSF);
MSFAddress MakeMSF(int32_t nMinute, int32_t nSecond, int32_t nFrame);
// The first value is the reserved byte in front of an address in a descriptor.
MSFAddress MakeMSF(int32_t nReserved, int32_t nMinute, int32_t nSecond, int32_t nFrame);
// Three values are minute, second, frame; four have the reserved byte first;
// any other length gives 00:00:00.
MSFAddress MakeMSF(std::span<const uint8_t> values);

} // namespace trackfuse
