#pragma once
// The published little-endian audio format record and the format codes the
// conversion service knows.

#include <cstdint>
#include <cstring>

namespace trackfuse {

inline constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
inline constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr uint16_t WAVE_FORMAT_ALAW = 0x0006;
inline constexpr uint16_t WAVE_FORMAT_MULAW = 0x0007;
inline constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
inline constexpr uint16_t WAVE_FORMAT_GSM610 = 0x0031;
inline constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;
inline constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

#pragma pack(push, 1)
// 18 bytes, followed by cbSize format-specific bytes.
struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};

// WAVEFORMATEX with cbSize >= 22 and wFormatTag WAVE_FORMAT_EXTENSIBLE.
struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;
  uint16_t wValidBitsPerSample;
  uint32_t dwChannelMask;
  uint8_t SubFormat[16];
};
#pragma pack(pop)

static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

inline constexpr size_t kWaveFormatExSize = sizeof(WAVEFORMATEX);

// Bounds of a format record worth reading: beyond them a header is hostile
// or broken, and obeying it would size buffers and resamplers after it.
inline constexpr uint32_t kMinSamplesPerSec = 1;
inline constexpr uint32_t kMaxSamplesPerSec = 1000000;
inline constexpr uint16_t kMaxFormatChannels = 256;
inline bool SaneRateAndChannels(const WAVEFORMATEX& wfx) {
  return wfx.nSamplesPerSec >= kMinSamplesPerSec && wfx.nSamplesPerSec <= kMaxSamplesPerSec &&
         wfx.nChannels >= 1 && wfx.nChannels <= kMaxFormatChannels;
}

// The first two bytes of an extensible format's SubFormat GUID carry the plain
// format code; the remaining fourteen are this fixed tail.
inline constexpr uint8_t kKsDataFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

} // namespace trackfuse
