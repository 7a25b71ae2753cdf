#pragma once
// One Ogg Vorbis file open through libvorbisfile: the C stream and the
// library's state for it, which stays at one address while the file is open.
// Every C stream is closed exactly once, by whoever holds it at the time.

#include <cstdio>
#include <memory>
#include <string>

#include "Control/decoders/CRuntimeBinding.h"
#include "Control/decoders/VorbisfileBinding.h"

namespace trackfuse {

class VorbisStream {
public:
  VorbisStream(const CRuntimeBinding& crt, const VorbisfileBinding& vorbisfile);
  ~VorbisStream();
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  // False when the file cannot be opened or is not Ogg Vorbis; nothing is
  // held then.
  bool Open(const std::string& sPath);
  void Close();
  bool IsOpen() const { return pFile_ != nullptr; }
  OggVorbis_File* State() const { return state_.get(); }

private:
  const CRuntimeBinding& crt_;
  const VorbisfileBinding& vorbisfile_;
  // Once the library accepted it, the library closes it.
  FILE* pFile_ = nullptr;
  std::unique_ptr<OggVorbis_File> state_;
};

} // namespace trackfuse
