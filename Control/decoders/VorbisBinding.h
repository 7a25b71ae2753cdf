#pragma once
// The export of libvorbis ("vorbis.dll") the Ogg Vorbis decoder calls.

#include <string>

#include "Control/stream/BoundLibrary.h"

struct vorbis_comment;

namespace trackfuse {

class VorbisBinding {
public:
  // Binds the library on first use; false while it is missing.
  bool Available() { return library_.Available(); }

  // The iIndex-th value of the field (any case), NUL-terminated; null when absent.
  const char* CommentQuery(vorbis_comment* pComment, const std::string& sField, int iIndex) const {
    return library_.Call<char*>("vorbis_comment_query", pComment, sField.c_str(), iIndex);
  }

private:
  BoundLibrary library_{"vorbis.dll"};
};

} // namespace trackfuse
