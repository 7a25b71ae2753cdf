/*
 * Reads the last 128 bytes of a file and, when they start with "TAG", cuts them into fixed-width
 * fields kept as pairs of key and UTF-8 text. The file is open only during the read, and every
 * return path closes it.
 */
#include "platform/wm/Id3v1Tag.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/common/Unicode.h"

namespace trackfuse::wm {

namespace {

constexpr size_t kTagSize = 128;

// A Latin-1 field cut at its first NUL, trailing blanks dropped.
std::string FieldText(const uint8_t* field, size_t cb) {
  size_t n = 0;
  while (n < cb && field[n] != 0)
    ++n;
  while (n > 0 && field[n - 1] == ' ')
    --n;
  std::string text;
  // Latin-1 byte values are Unicode code points, so 0xE9 goes in as U+00E9 without a table.
  for (size_t i = 0; i < n; ++i)
    text += Utf8FromCodePoint(field[i]);
  return text;
}

// Owns one descriptor, negative when the open failed. Copying is barred because two owners would
// close the same descriptor twice.
class FileHandle {
public:
  explicit FileHandle(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }

private:
  int fd_;
};

} // namespace

std::optional<Id3v1Tag> Id3v1Tag::ReadFrom(const std::string& sPathUtf8) {
  FileHandle file(sPathUtf8);
  if (file.Get() < 0) return std::nullopt;
  const off_t size = lseek(file.Get(), 0, SEEK_END);
  uint8_t tag[kTagSize];
  // The size is tested first, since a shorter file would give a negative offset; a failed lseek
  // (-1) ends here too. A partial read counts as no tag.
  if (size < static_cast<off_t>(kTagSize) ||
      pread(file.Get(), tag, kTagSize, size - static_cast<off_t>(kTagSize)) !=
          static_cast<ssize_t>(kTagSize) ||
      std::memcmp(tag, "TAG", 3) != 0)
    return std::nullopt;
  Id3v1Tag read;
  auto add = [&](const char* key, std::string text) {
    if (!text.empty()) read.fields_.emplace_back(key, std::move(text));
  };
  add("title", FieldText(tag + 3, 30));
  add("artist", FieldText(tag + 33, 30));
  add("album", FieldText(tag + 63, 30));
  add("date", FieldText(tag + 93, 4));
  // ID3v1.1: a NUL before the comment's last byte makes that byte the track.
  const bool bHasTrack = tag[125] == 0 && tag[126] != 0;
  // With a track the comment is bytes 97 to 124, otherwise 97 to 126. Bytes 0 and 7 at 125 and 126
  // thus give track "7".
  add("comment", FieldText(tag + 97, bHasTrack ? 28 : 30));
  if (bHasTrack) add("track", std::to_string(tag[126]));
  return read;
}

} // namespace trackfuse::wm
