#pragma once
// The WMA encoders the writer offers and, per encoder, the formats it lists:
// the one table the codec lists, the writer and the suites all read.

#include <cstdint>
#include <string>
#include <vector>

namespace trackfuse::wm {

struct WmaFormat {
  uint32_t bitrate; // bits per second
  uint32_t sampleRate;
  uint16_t channels;
};

struct WmaCodec {
  std::u16string name;
  const char* encoderName; // FFmpeg's
  std::vector<WmaFormat> formats;
};

// The encoders this FFmpeg has, the newer first; built once.
const std::vector<WmaCodec>& InstalledWmaCodecs();

// "128 kbps, 44 kHz, stereo".
std::u16string DescriptionOf(const WmaFormat& format);

} // namespace trackfuse::wm
