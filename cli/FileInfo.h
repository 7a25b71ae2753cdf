#pragma once
// What `trackfuse info` shows about one file.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trackfuse::cli {

struct FileInfo {
  std::string sPath;
  int32_t lSampleRate = 0;
  int32_t nChannels = 0;
  int32_t nBitsPerSample = 0;
  int32_t lBitrate = 0; // bits per second
  int32_t msDuration = 0;
  std::string sDuration;                                 // h:mm:ss, as the component writes it
  std::vector<std::pair<std::string, std::string>> tags; // in file order
};

} // namespace trackfuse::cli
