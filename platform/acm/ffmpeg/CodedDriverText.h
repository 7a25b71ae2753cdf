#pragma once
// The details every coded driver gives, and the texts they share.

#include <string>

#include "platform/acm/AcmDriver.h"

namespace trackfuse {

inline constexpr const char* kCodedDriverCopyright = "Copyright (C) Trackfuse developers";
// "Built on FFmpeg's libavcodec (GNU LGPL 2.1)" and what else a codec uses.
inline constexpr const char* kLibavcodecLicensing =
    "Built on FFmpeg's libavcodec, under the GNU LGPL 2.1.";

// A codec's details: its names, licensing and features, our copyright.
inline AcmDriverDetails CodedDriverDetails(std::string sShortName, std::string sLongName,
                                           std::string sLicensing, std::string sFeatures) {
  AcmDriverDetails details;
  details.sShortName = std::move(sShortName);
  details.sLongName = std::move(sLongName);
  details.sCopyright = kCodedDriverCopyright;
  details.sLicensing = std::move(sLicensing);
  details.sFeatures = std::move(sFeatures);
  details.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
  return details;
}

} // namespace trackfuse
