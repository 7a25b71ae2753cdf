#pragma once
// The exports of libsndfile ("libsndfile.dll") the sound-file decoder calls.

#include <cstdint>
#include <string>

#include "Control/stream/BoundLibrary.h"

struct SF_INFO;
typedef struct sf_private_tag SNDFILE;

namespace trackfuse {

class SndfileBinding {
public:
  // Binds the library on first use; false while it is missing.
  bool Available() { return library_.Available(); }

  // Null when the library cannot read the file.
  SNDFILE* Open(const std::string& sPath, int iMode, SF_INFO* pInfo) const;
  // The resulting frame from the start; negative when refused.
  int64_t Seek(SNDFILE* pFile, int64_t lFrames, int iWhence) const;
  // Items (16-bit samples) read.
  int64_t ReadShort(SNDFILE* pFile, int16_t* pBuffer, int64_t lItems) const;
  // Items read as 32-bit samples, the file's own bits at the top.
  int64_t ReadInt(SNDFILE* pFile, int32_t* pBuffer, int64_t lItems) const;
  void Close(SNDFILE* pFile) const;

private:
  BoundLibrary library_{"libsndfile.dll"};
};

} // namespace trackfuse
