#pragma once
// The APE tag that ends a Monkey's Audio file: items (value size, flags, key
// and its zero byte, value) followed by a 32-byte footer, no header. Keys
// and values are bytes, kept as they are; a value is written without a zero
// after it.

#include <string>
#include <vector>

namespace trackfuse {

// The track number's key, APEv2's. Files written before carry it as
// kApeOldTrackKey, the name readers of this system give it either way.
inline constexpr const char* kApeTrackKey = "Track";
inline constexpr const char* kApeOldTrackKey = "TrackNumber";

struct ApeTagItem {
  std::string sKey;
  std::string sValue;
};

// The items of the tag whose footer ends the file, in file order; empty
// without one. The tag's block is capped at the file; a damaged tag yields
// the items before the first one that runs past its block. A value holding
// several zero-separated values gives the first.
std::vector<ApeTagItem> ReadApeTag(const std::string& sPath);

// Appends a tag of the items after the file's last byte, creating the file
// when it is missing. False when the file could not be opened or written;
// it then ends where it did, and LastFileError() says why.
bool AppendApeTag(const std::string& sPath, const std::vector<ApeTagItem>& items);

} // namespace trackfuse
