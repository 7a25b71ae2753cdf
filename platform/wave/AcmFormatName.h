#pragma once
// The names formats are listed under, in one number style:
// "44.100 kHz, 16 Bit, Stereo", "8.000 kHz, Mono",
// "128 kBit/s, 44.100 kHz, Stereo".

#include <cstdint>
#include <string>

namespace trackfuse {

// "44.100 kHz, Stereo" (or "6 Channels").
std::string RateAndChannelsName(uint32_t nSamplesPerSec, uint16_t nChannels);
// "44.100 kHz, 16 Bit, Stereo".
std::string RateBitsAndChannelsName(uint32_t nSamplesPerSec, uint16_t wBitsPerSample,
                                    uint16_t nChannels);
// "128 kBit/s, 44.100 kHz, Stereo".
std::string BitrateRateAndChannelsName(uint32_t nKbitPerSec, uint32_t nSamplesPerSec,
                                       uint16_t nChannels);

} // namespace trackfuse
