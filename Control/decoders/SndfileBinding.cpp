/*
 * Each method forwards to one libsndfile export, named as a string for library_, and converts
 * between the callers' fixed-width types and the library's sf_count_t, short and int.
 */
#include "Control/decoders/SndfileBinding.h"

#include <sndfile.h>

namespace trackfuse {

SNDFILE* SndfileBinding::Open(const std::string& sPath, int iMode, SF_INFO* pInfo) const {
  return library_.Call<SNDFILE*>("sf_open", sPath.c_str(), iMode, pInfo);
}

int64_t SndfileBinding::Seek(SNDFILE* pFile, int64_t lFrames, int iWhence) const {
  return library_.Call<sf_count_t>("sf_seek", pFile, sf_count_t{lFrames}, iWhence);
}

// Items count samples across all channels: 4096 items of a stereo file are 2048 frames, whereas
// Seek counts frames.
int64_t SndfileBinding::ReadShort(SNDFILE* pFile, int16_t* pBuffer, int64_t lItems) const {
  return library_.Call<sf_count_t>("sf_read_short", pFile, static_cast<short*>(pBuffer),
                                   sf_count_t{lItems});
}

int64_t SndfileBinding::ReadInt(SNDFILE* pFile, int32_t* pBuffer, int64_t lItems) const {
  return library_.Call<sf_count_t>("sf_read_int", pFile, static_cast<int*>(pBuffer),
                                   sf_count_t{lItems});
}

void SndfileBinding::Close(SNDFILE* pFile) const { library_.Call<int>("sf_close", pFile); }

} // namespace trackfuse
