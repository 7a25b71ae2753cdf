/*
 * Builds display names for wave formats from shared rate and channel parts: 44100, 16 and 2 give
 * "44.100 kHz, 16 Bit, Stereo".
 */
#include "platform/wave/AcmFormatName.h"

namespace trackfuse {

namespace {

std::string RateName(uint32_t nSamplesPerSec) {
  // to_string drops the remainder's leading zeros, so they are put back: 11025 leaves "25", padded
  // to "025", giving "11.025 kHz". The remainder has at most three digits, so the pad count cannot
  // go negative.
  const std::string fraction = std::to_string(nSamplesPerSec % 1000);
  return std::to_string(nSamplesPerSec / 1000) + "." + std::string(3 - fraction.size(), '0') +
         fraction + " kHz";
}

std::string ChannelsName(uint16_t nChannels) {
  if (nChannels == 1) return "Mono";
  if (nChannels == 2) return "Stereo";
  return std::to_string(nChannels) + " Channels";
}

} // namespace

std::string RateAndChannelsName(uint32_t nSamplesPerSec, uint16_t nChannels) {
  return RateName(nSamplesPerSec) + ", " + ChannelsName(nChannels);
}

std::string RateBitsAndChannelsName(uint32_t nSamplesPerSec, uint16_t wBitsPerSample,
                                    uint16_t nChannels) {
  return RateName(nSamplesPerSec) + ", " + std::to_string(wBitsPerSample) + " Bit, " +
         ChannelsName(nChannels);
}

std::string BitrateRateAndChannelsName(uint32_t nKbitPerSec, uint32_t nSamplesPerSec,
                                       uint16_t nChannels) {
  return std::to_string(nKbitPerSec) + " kBit/s, " + RateAndChannelsName(nSamplesPerSec, nChannels);
}

} // namespace trackfuse
