#pragma once
// Drivers that live in a library of their own, loaded the first time a
// conversion or a listing needs them. The library exports
//   extern "C" void trackfuse_acm_drivers(AcmDriverList* pDrivers);
// which appends its drivers. A library that cannot be loaded adds none: only
// the formats it serves are missing.

#include <memory>
#include <string>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace trackfuse {

using AcmDriverList = std::vector<std::unique_ptr<IAcmDriver>>;

inline constexpr const char* kAcmCodecLibrary = "libtrackfuse-acmcodecs.so";

// The drivers of the library sFile, found beside this library first; empty
// when it cannot be loaded or has no entry point. The library stays loaded
// for the life of the process, as its drivers may.
AcmDriverList LoadAcmDriverPlugin(const std::string& sFile);

} // namespace trackfuse
