#pragma once
// The header attributes the reader shows for a file: "Duration", "Bitrate",
// "Seekable", then the file's tags under the names a WMA reader uses.

#include <string>
#include <string_view>

#include "platform/wm/AttributeStore.h"
#include "platform/wm/MediaInput.h"

namespace trackfuse::wm {

// The attribute name of a libavformat metadata key ("artist" -> "Author");
// keys without a counterpart keep their own name.
std::u16string WmAttributeName(std::string_view key);

// firstAudioStream: index of the stream whose tags complete the file's
// (Ogg and FLAC keep theirs there); negative when there is none.
void ReadHeaderAttributes(const MediaInput& input, int firstAudioStream, AttributeStore& store);

} // namespace trackfuse::wm
