#pragma once
// The texts every coded driver shares in its details.

namespace trackfuse {

inline constexpr const char* kCodedDriverCopyright = "Copyright (C) Trackfuse developers";
// "Built on FFmpeg's libavcodec (GNU LGPL 2.1)" and what else a codec uses.
inline constexpr const char* kLibavcodecLicensing =
    "Built on FFmpeg's libavcodec, under the GNU LGPL 2.1.";

} // namespace trackfuse
