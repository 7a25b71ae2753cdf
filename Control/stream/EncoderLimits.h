#pragma once
// The wording of a target's refusal, one form for every encoder:
// "ogg takes 1 or 2 channels; the first input has 6", or "the join has 6"
// where the host chose the value for the join.

#include <cstdint>
#include <string>

#include "Control/stream/IEncoder.h"

namespace trackfuse {

namespace detail {
inline std::string HolderOf(bool bOfJoin) {
  return bOfJoin ? "the join has " : "the first input has ";
}
} // namespace detail

inline std::string RateRefusal(const std::string& sTarget, int32_t lMinRate, int32_t lMaxRate,
                               const EncoderInput& input) {
  return sTarget + " takes " + std::to_string(lMinRate) + " to " + std::to_string(lMaxRate) +
         " Hz; " + detail::HolderOf(input.bRateOfJoin) + std::to_string(input.lSampleRate) + " Hz";
}

// sTaken: "1 or 2", "1 to 8".
inline std::string ChannelRefusal(const std::string& sTarget, const std::string& sTaken,
                                  const EncoderInput& input) {
  return sTarget + " takes " + sTaken + " channels; " + detail::HolderOf(input.bChannelsOfJoin) +
         std::to_string(input.nChannels);
}

// sTaken: "8 or 16". The width is always the first input's.
inline std::string WidthRefusal(const std::string& sTarget, const std::string& sTaken,
                                const EncoderInput& input) {
  return sTarget + " takes " + sTaken + "-bit samples; " + detail::HolderOf(false) +
         std::to_string(input.nBitsPerSample) + " bits";
}

// For a target whose file is gone back over (headers, seek tables) and a
// destination that cannot seek: "ape needs a seekable file; /dev/stdout is not one".
inline std::string SeekableFileRefusal(const std::string& sTarget, const std::string& sPath) {
  return sTarget + " needs a seekable file; " + sPath + " is not one";
}

} // namespace trackfuse
