/*
 * Turns a wave format record into a checked PcmFormat, or refuses it. SampleCode first reduces
 * plain and extensible records to one format code, which IsUncompressed tests alone and From
 * combines with checks on width, valid bits and block align. ConvertsAsCopy parses both sides
 * through From and compares the results.
 */
#include "platform/wave/PcmFormat.h"

#include <cstring>

namespace trackfuse {

namespace {

bool IsIntegerWidth(uint16_t nBits) {
  return nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32;
}
bool IsFloatWidth(uint16_t nBits) { return nBits == 32 || nBits == 64; }

// The plain format code an extensible record's SubFormat names, or 0.
uint16_t SubFormatCode(const WAVEFORMATEXTENSIBLE& wfxe) {
  // The first two bytes carry the code and the rest must match the fixed tail, so an unrelated
  // SubFormat is not mistaken for a code.
  if (std::memcmp(wfxe.SubFormat + 2, kKsDataFormatTail, sizeof kKsDataFormatTail) != 0) return 0;
  return static_cast<uint16_t>(wfxe.SubFormat[0] | (wfxe.SubFormat[1] << 8));
}

// The cbSize test must pass before the longer structure is copied, or the copy would read past the
// record.
bool HasExtensibleRecord(const WAVEFORMATEX& wfx) {
  return wfx.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
         wfx.cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
}

// The plain format code the record stands for, or 0 for an extensible
// record too short to name one.
uint16_t SampleCode(const WAVEFORMATEX& wfx) {
  if (wfx.wFormatTag != WAVE_FORMAT_EXTENSIBLE) return wfx.wFormatTag;
  if (!HasExtensibleRecord(wfx)) return 0;
  WAVEFORMATEXTENSIBLE wfxe;
  std::memcpy(&wfxe, &wfx, sizeof wfxe);
  return SubFormatCode(wfxe);
}

} // namespace

// Can be true where From gives nothing, for example for 12-bit PCM.
bool PcmFormat::IsUncompressed(const WAVEFORMATEX& wfx) {
  const uint16_t wCode = SampleCode(wfx);
  return wCode == WAVE_FORMAT_PCM || wCode == WAVE_FORMAT_IEEE_FLOAT;
}

std::optional<PcmFormat> PcmFormat::From(const WAVEFORMATEX& wfx) {
  if (!SaneRateAndChannels(wfx)) return std::nullopt;
  const uint16_t wCode = SampleCode(wfx);
  uint16_t nValidBits = wfx.wBitsPerSample;
  uint32_t dwChannelMask = 0;
  if (HasExtensibleRecord(wfx)) {
    WAVEFORMATEXTENSIBLE wfxe;
    std::memcpy(&wfxe, &wfx, sizeof wfxe);
    // Some writers leave it 0, meaning every bit of the container.
    if (wfxe.wValidBitsPerSample != 0) nValidBits = wfxe.wValidBitsPerSample;
    dwChannelMask = wfxe.dwChannelMask;
  }

  PcmFormat f;
  f.cbSample = static_cast<uint16_t>(wfx.wBitsPerSample / 8);
  f.nValidBits = nValidBits;
  f.nChannels = wfx.nChannels;
  f.nSamplesPerSec = wfx.nSamplesPerSec;
  f.dwChannelMask = dwChannelMask;
  if (wCode == WAVE_FORMAT_PCM && IsIntegerWidth(wfx.wBitsPerSample)) {
    f.encoding = PcmEncoding::Integer;
    // 24 valid bits in a 32-bit container pass; 33 do not.
    if (nValidBits == 0 || nValidBits > wfx.wBitsPerSample) return std::nullopt;
  } else if (wCode == WAVE_FORMAT_IEEE_FLOAT && IsFloatWidth(wfx.wBitsPerSample)) {
    f.encoding = PcmEncoding::Float;
    // Float samples have no unused bits, so a narrower valid width is refused.
    if (nValidBits != wfx.wBitsPerSample) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Compared in 32 bits, so a large frame cannot match by wrapping. Six channels of 24 bits need 3
  // * 6 = 18.
  if (wfx.nBlockAlign != f.CbFrame()) return std::nullopt;
  return f;
}

// The channel mask is not compared, so plain and extensible 16-bit stereo at one rate count as a
// copy. Records that From refuses never do, even when identical.
bool ConvertsAsCopy(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) {
  const auto srcFormat = PcmFormat::From(src);
  const auto dstFormat = PcmFormat::From(dst);
  return srcFormat && dstFormat && srcFormat->SameLayout(*dstFormat);
}

WAVEFORMATEX PcmRecord(uint32_t nSamplesPerSec, uint16_t wBitsPerSample, uint16_t nChannels) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = nChannels;
  wfx.nSamplesPerSec = nSamplesPerSec;
  wfx.nBlockAlign = static_cast<uint16_t>(wBitsPerSample / 8 * nChannels);
  // Uses the block align set just above: 44100 Hz, 24-bit stereo gives 44100 * 6 = 264600.
  wfx.nAvgBytesPerSec = nSamplesPerSec * wfx.nBlockAlign;
  wfx.wBitsPerSample = wBitsPerSample;
  return wfx;
}

} // namespace trackfuse
