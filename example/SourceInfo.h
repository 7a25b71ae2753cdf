#pragma once
// The information box's text for the file the component opened last.

#include <QString>

#include "trackfuse/AudioJoin.h"

namespace trackfuse::example {

// "General Information:", then time, bitrate, bits, channels and rate, one
// a line, and an empty line. A value the component cannot give leaves its
// line out.
QString SourceInfoText(const IAudioJoin& join);

} // namespace trackfuse::example
