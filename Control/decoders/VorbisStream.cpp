#include "Control/decoders/VorbisStream.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace trackfuse {

VorbisStream::VorbisStream(const CRuntimeBinding& crt, const VorbisfileBinding& vorbisfile)
    : crt_(crt), vorbisfile_(vorbisfile), state_(std::make_unique<OggVorbis_File>()) {}

VorbisStream::~VorbisStream() {
  try {
    Close();
  } catch (...) {
    // A library without ov_clear cannot have accepted the stream either.
  }
}

bool VorbisStream::Open(const std::string& sPath) {
  Close();
  FILE* pFile = crt_.Open(sPath, "rb");
  if (!pFile) return false;
  if (vorbisfile_.Open(pFile, state_.get()) < 0) {
    // A refused stream stays the caller's, and the library has already
    // cleared its state: closed here, nothing is left for a later close.
    crt_.Close(pFile);
    return false;
  }
  pFile_ = pFile;
  return true;
}

void VorbisStream::Close() {
  if (!pFile_) return;
  pFile_ = nullptr;
  vorbisfile_.Clear(state_.get());
}

} // namespace trackfuse
