/*
 * Passes the decoder's calls to the libvorbisfile exports by name and turns their C types into its
 * own. One state runs through them all: Open fills it, the queries, reads and seeks use it, and
 * Clear ends it.
 */
#include "Control/decoders/VorbisfileBinding.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace trackfuse {

namespace {
constexpr int kLittleEndian = 0;
// ov_read takes the sample width in bytes, so 2 means 16 bits.
constexpr int kSixteenBit = 2;
constexpr int kSigned = 1;
} // namespace

int VorbisfileBinding::Open(FILE* pFile, OggVorbis_File* pState) const {
  // No bytes were read ahead from pFile, hence the null initial buffer of length 0.
  return library_.Call<int>("ov_open", pFile, pState, static_cast<const char*>(nullptr), 0L);
}

int VorbisfileBinding::Links(OggVorbis_File* pState) const {
  return static_cast<int>(library_.Call<long>("ov_streams", pState));
}

// The fields are copied out, so the result stays valid after Clear frees the library's record.
std::optional<VorbisStreamInfo> VorbisfileBinding::Info(OggVorbis_File* pState, int iLink) const {
  const vorbis_info* pInfo = library_.Call<vorbis_info*>("ov_info", pState, iLink);
  if (!pInfo) return std::nullopt;
  return VorbisStreamInfo{pInfo->rate, pInfo->channels, pInfo->bitrate_nominal};
}

int64_t VorbisfileBinding::PcmTotal(OggVorbis_File* pState, int iLink) const {
  return library_.Call<ogg_int64_t>("ov_pcm_total", pState, iLink);
}

vorbis_comment* VorbisfileBinding::Comment(OggVorbis_File* pState, int iLink) const {
  return library_.Call<vorbis_comment*>("ov_comment", pState, iLink);
}

// One call may write far less than cbLength; filling a buffer takes repeated calls.
long VorbisfileBinding::Read(OggVorbis_File* pState, void* pBuffer, int cbLength,
                             int& iLink) const {
  return library_.Call<long>("ov_read", pState, static_cast<char*>(pBuffer), cbLength,
                             kLittleEndian, kSixteenBit, kSigned, &iLink);
}

// Zero on success, nonzero when the seek failed.
int VorbisfileBinding::TimeSeek(OggVorbis_File* pState, double dSeconds) const {
  return library_.Call<int>("ov_time_seek", pState, dSeconds);
}

void VorbisfileBinding::Clear(OggVorbis_File* pState) const {
  library_.Call<int>("ov_clear", pState);
}

} // namespace trackfuse
