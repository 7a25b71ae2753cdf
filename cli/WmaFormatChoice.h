#pragma once
// The WMA codec format a join uses: the one the user named, or the one that
// fits the first input, read from the formats' descriptions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trackfuse::cli {

// What a description such as "128 kbps, 44 kHz, stereo" says.
struct WmaFormatTraits {
  int32_t lKbps = 0;
  int32_t lKHz = 0; // whole kHz, truncated: 44100 Hz is 44
  int16_t nChannels = 0;

  static std::optional<WmaFormatTraits> FromDescription(const std::string& sDescription);
};

// The first format whose rate and channels match the source and whose bit
// rate is nearest 128 kbit/s; failing a match, the nearest in rate, then in
// channels. -1 for an empty list.
int32_t DefaultWmaFormat(const std::vector<std::string>& descriptions, int32_t lSampleRate,
                         int16_t nChannels);

} // namespace trackfuse::cli
