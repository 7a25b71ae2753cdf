#pragma once
// Puts a finished ASF file's attributes into its header: the muxer's own
// description objects go, ours come in, the header's size and object count
// and the file's size are fixed, and everything after the header (the Data
// Object, the index) moves by the difference, in place, a block at a time.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/common/OutputFile.h"
#include "platform/wm/AsfDescriptionObjects.h"

namespace trackfuse::wm {

class AsfHeaderRewriter {
public:
  static constexpr size_t kDefaultBlockBytes = size_t{1} << 20;

  // False when the file is not an ASF file this can edit or a read or write
  // failed (the file's Fault() tells which). A file that had to grow and
  // could not is left as it was.
  static bool ReplaceDescriptions(OutputFile& file, const std::vector<Attribute>& attributes,
                                  size_t cbBlock = kDefaultBlockBytes);
  // The same, on the file at a path.
  static bool ReplaceDescriptions(const std::string& sPathUtf8,
                                  const std::vector<Attribute>& attributes,
                                  size_t cbBlock = kDefaultBlockBytes);
};

} // namespace trackfuse::wm
