/*
 * Reads the ID3v1 tag at the very end of a file and turns it into key and text pairs under
 * libavformat's key names, leaving out empty texts and a zero track number.
 */
#include "platform/wm/Id3v1Metadata.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "platform/blocks/ID3v1Tag.h"
#include "platform/common/UniqueFd.h"

namespace trackfuse::wm {

namespace {

std::optional<ID3v1Tag> ReadTrailingTag(const std::string& sPath) {
  const UniqueFd file(open(sPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) return std::nullopt;
  constexpr auto cbTag = static_cast<off_t>(ID3v1Tag::kSize);
  const off_t cbFile = lseek(file.Get(), 0, SEEK_END);
  std::array<uint8_t, ID3v1Tag::kSize> bytes{};
  // A failed lseek gives -1 and so falls under the size check too. The tag is 128 bytes, so a
  // 1000-byte file is read from 872; a short read counts as no tag.
  if (cbFile < cbTag || pread(file.Get(), bytes.data(), bytes.size(), cbFile - cbTag) != cbTag)
    return std::nullopt;
  return ID3v1Tag::Parse(bytes);
}

} // namespace

std::optional<Id3v1Metadata> Id3v1Metadata::ReadFrom(const std::string& sPathUtf8) {
  const std::optional<ID3v1Tag> tag = ReadTrailingTag(sPathUtf8);
  if (!tag) return std::nullopt;
  Id3v1Metadata read;
  auto add = [&](const char* key, std::string text) {
    if (!text.empty()) read.fields_.emplace_back(key, std::move(text));
  };
  add("title", tag->Title);
  add("artist", tag->Artist);
  add("album", tag->Album);
  add("date", tag->Year);
  add("comment", tag->Comment);
  if (tag->Track != 0) add("track", std::to_string(tag->Track));
  return read;
}

} // namespace trackfuse::wm
