#pragma once
// The wording of a target's refusal, one form for every encoder:
// "ogg takes 1 or 2 channels; the first input has 6".

#include <cstdint>
#include <string>

namespace trackfuse {

inline std::string RateRefusal(const std::string& sTarget, int32_t lMinRate, int32_t lMaxRate,
                               int32_t lRate) {
  return sTarget + " takes " + std::to_string(lMinRate) + " to " + std::to_string(lMaxRate) +
         " Hz; the first input has " + std::to_string(lRate) + " Hz";
}

// sTaken: "1 or 2", "1 to 8".
inline std::string ChannelRefusal(const std::string& sTarget, const std::string& sTaken,
                                  int32_t nChannels) {
  return sTarget + " takes " + sTaken + " channels; the first input has " +
         std::to_string(nChannels);
}

// sTaken: "8 or 16".
inline std::string WidthRefusal(const std::string& sTarget, const std::string& sTaken,
                                int32_t nBits) {
  return sTarget + " takes " + sTaken + "-bit samples; the first input has " +
         std::to_string(nBits) + " bits";
}

// For a target whose file is gone back over (headers, seek tables) and a
// destination that cannot seek: "ape needs a seekable file; /dev/stdout is not one".
inline std::string SeekableFileRefusal(const std::string& sTarget, const std::string& sPath) {
  return sTarget + " needs a seekable file; " + sPath + " is not one";
}

} // namespace trackfuse
