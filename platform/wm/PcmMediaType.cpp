/*
 * Builds PCM wave formats and carries them into and out of media type records. Writing follows the
 * SDK's two-call pattern, size first and data second, and places the format directly behind the
 * record in one buffer. Reading accepts only PCM audio and recomputes the derived sizes instead of
 * taking over the caller's.
 */
#include "platform/wm/PcmMediaType.h"

#include <cstring>

#include "platform/wm/WmMediaType.h"

namespace trackfuse::wm {

WAVEFORMATEX PcmFormat(uint32_t nSamplesPerSec, uint16_t nChannels, uint16_t wBitsPerSample) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = nChannels;
  wfx.nSamplesPerSec = nSamplesPerSec;
  wfx.wBitsPerSample = wBitsPerSample;
  // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes; at 44,100 Hz the next line makes that 176,400
  // bytes per second, so the block size must be set first.
  wfx.nBlockAlign = static_cast<uint16_t>(nChannels * wBitsPerSample / 8);
  wfx.nAvgBytesPerSec = nSamplesPerSec * wfx.nBlockAlign;
  wfx.cbSize = 0;
  return wfx;
}

HRESULT WritePcmMediaType(const WAVEFORMATEX& wfx, WM_MEDIA_TYPE* pType, uint32_t* pcbType) {
  if (!pcbType) return E_POINTER;
  if (!pType) {
    *pcbType = kPcmMediaTypeSize;
    return S_OK;
  }
  // A short buffer is left untouched and the needed size reported, so the caller can allocate and
  // call again.
  if (*pcbType < kPcmMediaTypeSize) {
    *pcbType = kPcmMediaTypeSize;
    return ASF_E_BUFFERTOOSMALL;
  }
  WM_MEDIA_TYPE mt{};
  mt.majortype = WMMEDIATYPE_Audio;
  mt.subtype = WMMEDIASUBTYPE_PCM;
  mt.bFixedSizeSamples = 1;
  mt.bTemporalCompression = 0;
  mt.lSampleSize = wfx.nBlockAlign;
  mt.formattype = WMFORMAT_WaveFormatEx;
  mt.pUnk = nullptr;
  mt.cbFormat = sizeof(WAVEFORMATEX);
  auto* block = reinterpret_cast<uint8_t*>(pType) + sizeof(WM_MEDIA_TYPE);
  // pbFormat points into the caller's own buffer: it needs no separate free, but a byte copy of
  // the buffer would still point at the original.
  mt.pbFormat = block;
  std::memcpy(pType, &mt, sizeof mt);
  std::memcpy(block, &wfx, sizeof wfx);
  *pcbType = kPcmMediaTypeSize;
  return S_OK;
}

HRESULT ReadPcmMediaType(const WM_MEDIA_TYPE* pType, WAVEFORMATEX& wfx) {
  if (!pType) return E_POINTER;
  if (!(pType->majortype == WMMEDIATYPE_Audio) || !(pType->subtype == WMMEDIASUBTYPE_PCM) ||
      !pType->pbFormat || pType->cbFormat < sizeof(WAVEFORMATEX))
    return NS_E_INVALID_INPUT_FORMAT;
  WAVEFORMATEX given;
  // Copied out because pbFormat is a bare byte pointer that promises no alignment.
  std::memcpy(&given, pType->pbFormat, sizeof given);
  // 24 and 32 bits pass here though the converters take only 8 and 16, so users of the result must
  // narrow it themselves.
  const uint16_t bits = given.wBitsPerSample;
  if (given.wFormatTag != WAVE_FORMAT_PCM || !SaneRateAndChannels(given) ||
      (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return NS_E_INVALID_INPUT_FORMAT;
  wfx = PcmFormat(given.nSamplesPerSec, given.nChannels, bits);
  return S_OK;
}

// Every failure to fetch the type is reported as an invalid format. The format is copied into wfx
// before type goes out of scope.
HRESULT ReadPcmMediaType(IWMMediaProps& props, WAVEFORMATEX& wfx) {
  WmMediaType type;
  if (!type.FetchFrom(props)) return NS_E_INVALID_INPUT_FORMAT;
  return ReadPcmMediaType(type.Record(), wfx);
}

} // namespace trackfuse::wm
