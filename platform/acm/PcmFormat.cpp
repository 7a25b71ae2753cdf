/*
 * Turns a wave format record into a PcmFormat, or into nothing when the record is not uncompressed
 * audio it can describe. An extensible record is first reduced to a plain format code and a
 * valid-bit count, so both kinds then pass the same checks.
 */
#include "platform/acm/PcmFormat.h"

#include <cstring>

namespace trackfuse {

namespace {

bool IsIntegerWidth(uint16_t nBits) {
  return nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32;
}
bool IsFloatWidth(uint16_t nBits) { return nBits == 32 || nBits == 64; }

// The plain format code an extensible record's SubFormat names, or 0.
uint16_t SubFormatCode(const WAVEFORMATEXTENSIBLE& wfxe) {
  if (std::memcmp(wfxe.SubFormat + 2, kKsDataFormatTail, sizeof kKsDataFormatTail) != 0) return 0;
  // The code is little-endian: bytes 03 00 give 3, IEEE float.
  return static_cast<uint16_t>(wfxe.SubFormat[0] | (wfxe.SubFormat[1] << 8));
}

} // namespace

std::optional<PcmFormat> PcmFormat::From(const WAVEFORMATEX& wfx) {
  uint16_t wCode = wfx.wFormatTag;
  uint16_t nValidBits = wfx.wBitsPerSample;
  if (wCode == WAVE_FORMAT_EXTENSIBLE) {
    // Must precede the memcpy, which reads a whole extensible record from behind the shorter
    // reference.
    if (wfx.cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return std::nullopt;
    WAVEFORMATEXTENSIBLE wfxe;
    std::memcpy(&wfxe, &wfx, sizeof wfxe);
    wCode = SubFormatCode(wfxe);
    // Some writers leave it 0, meaning every bit of the container.
    if (wfxe.wValidBitsPerSample != 0) nValidBits = wfxe.wValidBitsPerSample;
  }

  PcmFormat f;
  f.cbSample = static_cast<uint16_t>(wfx.wBitsPerSample / 8);
  f.nValidBits = nValidBits;
  f.nChannels = wfx.nChannels;
  f.nSamplesPerSec = wfx.nSamplesPerSec;
  if (wCode == WAVE_FORMAT_PCM && IsIntegerWidth(wfx.wBitsPerSample)) {
    f.encoding = PcmEncoding::Integer;
    // 24 valid bits in a 32-bit container pass; 24 in a 16-bit one do not.
    if (nValidBits == 0 || nValidBits > wfx.wBitsPerSample) return std::nullopt;
  } else if (wCode == WAVE_FORMAT_IEEE_FLOAT && IsFloatWidth(wfx.wBitsPerSample)) {
    f.encoding = PcmEncoding::Float;
    if (nValidBits != wfx.wBitsPerSample) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (f.nChannels == 0 || f.nChannels > kMaxChannels || f.nSamplesPerSec == 0) return std::nullopt;
  // The codecs step through buffers by CbFrame(), so a differing block size would misplace each
  // frame after the first.
  if (wfx.nBlockAlign != f.CbFrame()) return std::nullopt;
  return f;
}

} // namespace trackfuse
