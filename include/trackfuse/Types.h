#pragma once
// Basic types shared by the component and its hosts.

#include <cstdint>
#include <stdexcept>
#include <string>

#if defined(TRACKFUSE_BUILDING)
#define TRACKFUSE_API __attribute__((visibility("default")))
#else
#define TRACKFUSE_API
#endif

namespace trackfuse {

// Booleans that cross to the host are 16-bit, true = -1.
using VBOOL = int16_t;
inline constexpr VBOOL VB_TRUE = -1;
inline constexpr VBOOL VB_FALSE = 0;

inline constexpr bool IsTrue(VBOOL v) { return v != 0; }
inline constexpr VBOOL ToVBool(bool b) { return b ? VB_TRUE : VB_FALSE; }

// An error returned to the calling host (misuse of the component, a failure
// raised by a library the component binds). Failures inside a join reach the
// host only through the Error event.
class TRACKFUSE_API ComponentError : public std::runtime_error {
public:
  ComponentError(int32_t lNumber, const std::string& sText)
      : std::runtime_error(sText), lNumber_(lNumber) {}
  int32_t Number() const noexcept { return lNumber_; }

private:
  int32_t lNumber_;
};

// Numbers the caller errors use, after the run-time errors hosts know.
inline constexpr int32_t kErrInvalidCall = 5;
inline constexpr int32_t kErrOutOfMemory = 7;
inline constexpr int32_t kErrSubscript = 9;
inline constexpr int32_t kErrNoObject = 91;
inline constexpr int32_t kErrNotAvailable = 438;

// A WAV target's sample rate: within 1 Hz to 1 MHz, and at most this many
// times above or below the rate of the first input, which it is resampled from.
inline constexpr int32_t kMaxWavSampleRate = 1'000'000;
inline constexpr int32_t kMaxResampleRatio = 1024;

} // namespace trackfuse
