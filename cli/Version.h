/*
 * Holds the program's version text, which the build can replace by defining TRACKFUSE_VERSION.
 */
#pragma once

namespace trackfuse::cli {

#ifdef TRACKFUSE_VERSION
inline constexpr const char* kVersion = TRACKFUSE_VERSION;
#else
inline constexpr const char* kVersion = "0.1.0";
#endif

} // namespace trackfuse::cli
