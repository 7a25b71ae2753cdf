#pragma once
// The seven tag names `info` shows for every format, and which of each
// format's own names (Vorbis comment fields, APE items, the names the media
// decoder gives ID3 frames and ASF attributes) stands for which.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trackfuse::cli {

using TagList = std::vector<std::pair<std::string, std::string>>;

class CommonTags {
public:
  // "title", "artist", "album", "year", "track", "genre" or "comment" for a
  // file's own tag name, compared without case; empty for any other name.
  static std::string_view KeyFor(std::string_view sOwnName);

  // The file's tags under the common names, in the order above. A name
  // several tags stand for holds their values joined with ";", each once.
  static TagList From(const TagList& own);
  // The file's tags that no common name stands for, in file order.
  static TagList Unmapped(const TagList& own);
};

// Repeated names merged into one, their values joined with ";" in file order.
TagList MergeRepeatedNames(const TagList& tags, bool bSkipRepeatedValues = false);

} // namespace trackfuse::cli
