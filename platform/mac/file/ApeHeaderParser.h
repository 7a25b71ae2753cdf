#pragma once
// Reads the blocks in front of an APE file's frames (descriptor and header,
// or the single header of the older versions, the seek table and the bit
// table) and works out where every frame lies. Every length and count is
// checked against the source's size before anything is read or sized after
// it.

#include "platform/mac/file/ApeStreamInfo.h"
#include "platform/mac/file/ByteSource.h"

namespace trackfuse::ape {

class ApeHeaderParser {
public:
  explicit ApeHeaderParser(ByteSource& source) : source_(source) {}

  // ERROR_SUCCESS with the layout filled in, or an error code of apesdk.h:
  // ERROR_INVALID_INPUT_FILE for what is not a sound APE file,
  // ERROR_UNSUPPORTED_FILE_VERSION for versions it does not read,
  // ERROR_IO_READ when the source fails.
  int Parse(ApeLayout& layout);

private:
  int Read(uint64_t offset, uint8_t* out, size_t cb);
  uint64_t LeadingTagBytes();
  int ParseDescriptorAndHeader(ApeStreamInfo& info);
  int ParseOldHeader(ApeStreamInfo& info);
  int CheckStream(const ApeStreamInfo& info) const;
  int ReadFrames(ApeLayout& layout);
  uint64_t FrameDataEnd(const ApeStreamInfo& info, uint64_t lastFramePosition);
  uint64_t TrailingTagsStart();

  ByteSource& source_;
};

} // namespace trackfuse::ape
