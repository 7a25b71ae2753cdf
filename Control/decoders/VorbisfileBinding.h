#pragma once
// The exports of libvorbisfile ("vorbisfile.dll") the Ogg Vorbis decoder
// calls; pState is the library's per-stream state, owned by the caller.

#include <cstdint>
#include <cstdio>
#include <optional>

#include "Control/stream/BoundLibrary.h"

struct OggVorbis_File;
struct vorbis_comment;

namespace trackfuse {

// What the decoder takes from the library's stream information record.
struct VorbisStreamInfo {
  int64_t lRate = 0;
  int32_t lChannels = 0;
  int64_t lBitrateNominal = 0;
};

class VorbisfileBinding {
public:
  // The current logical stream, as every call here takes it.
  static constexpr int kCurrentLink = -1;

  // Binds the library on first use; false while it is missing.
  bool Available() { return library_.Available(); }

  // Negative when pFile is not an Ogg Vorbis stream; the library then holds
  // nothing and pFile is still the caller's. Otherwise Clear closes pFile.
  int Open(FILE* pFile, OggVorbis_File* pState) const;
  // Logical streams (links) of the file, chained one after the other.
  int Links(OggVorbis_File* pState) const;
  std::optional<VorbisStreamInfo> Info(OggVorbis_File* pState, int iLink) const;
  // Sample frames; negative when the library cannot tell.
  int64_t PcmTotal(OggVorbis_File* pState, int iLink) const;
  // Null when the stream has no comments.
  vorbis_comment* Comment(OggVorbis_File* pState, int iLink) const;
  // Signed 16-bit little-endian samples: bytes written, 0 at the end,
  // negative for a hole or damage; iLink gets the logical stream read.
  long Read(OggVorbis_File* pState, void* pBuffer, int cbLength, int& iLink) const;
  int TimeSeek(OggVorbis_File* pState, double dSeconds) const;
  void Clear(OggVorbis_File* pState) const;

private:
  BoundLibrary library_{"vorbisfile.dll"};
};

} // namespace trackfuse
