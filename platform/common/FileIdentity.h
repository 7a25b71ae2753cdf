#pragma once
// Which file a path names, so that a join can tell whether its destination
// is one of its sources however either is spelt. An existing file is known
// by its device and inode (symlinks, hard links and "./" all match); a file
// not created yet by the path it would be created at.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace trackfuse {

class FileIdentity {
public:
  static FileIdentity Of(const std::string& sPath) {
    FileIdentity id;
    if (sPath.empty()) return id;
    struct stat st {};
    if (::stat(sPath.c_str(), &st) == 0) {
      id.kind_ = Kind::Inode;
      id.device_ = st.st_dev;
      id.inode_ = st.st_ino;
      return id;
    }
    // The folder resolved as far as it exists, then the rest of the name.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(sPath, ec);
    if (ec) return id;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    id.kind_ = Kind::Path;
    id.sResolved_ = ec ? absolute.lexically_normal().string() : resolved.string();
    return id;
  }

  // True when sPath names the same file as the path pathOf(item) gives for
  // one of items.
  template <class Items, class PathOf>
  static bool AnyNamesTheSameFile(const std::string& sPath, const Items& items, PathOf pathOf) {
    const FileIdentity id = Of(sPath);
    return std::any_of(std::begin(items), std::end(items),
                       [&](const auto& item) { return Of(pathOf(item)) == id; });
  }

  // A path that names nothing (empty, or not resolvable) matches no file.
  bool operator==(const FileIdentity& other) const {
    if (kind_ != other.kind_ || kind_ == Kind::None) return false;
    if (kind_ == Kind::Inode) return device_ == other.device_ && inode_ == other.inode_;
    return sResolved_ == other.sResolved_;
  }

private:
  enum class Kind { None, Inode, Path };
  Kind kind_ = Kind::None;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string sResolved_;
};

} // namespace trackfuse
