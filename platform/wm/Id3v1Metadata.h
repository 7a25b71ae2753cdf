#pragma once
// The ID3v1 tag at the end of an MP3 file, for the fields libavformat leaves
// out when the file also has an ID3v2 tag (it reads only one of the two, and
// skips ID3v2 frames it cannot parse).

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trackfuse::wm {

class Id3v1Metadata {
public:
  // Empty when the file has no such tag or cannot be read.
  static std::optional<Id3v1Metadata> ReadFrom(const std::string& sPathUtf8);

  // Metadata keys as libavformat names them ("title", "artist", "album",
  // "date", "comment", "track") with their UTF-8 texts; empty fields left out.
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }

private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

} // namespace trackfuse::wm
