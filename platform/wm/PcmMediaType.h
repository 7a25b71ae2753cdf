#pragma once
// A PCM media type as the media props calls hand it over: the record, then
// its WAVEFORMATEX block in the same buffer.

#include <cstdint>

#include "platform/wm/wmsdk.h"

namespace trackfuse::wm {

// Bytes the record and its block take.
inline constexpr uint32_t kPcmMediaTypeSize = sizeof(WM_MEDIA_TYPE) + sizeof(WAVEFORMATEX);

// A PCM format record for the given rate, channels and width.
WAVEFORMATEX PcmFormat(uint32_t nSamplesPerSec, uint16_t nChannels, uint16_t wBitsPerSample);

// GetMediaType's answer: with pType null the size; else the record and block
// written into the caller's *pcbType bytes at pType.
HRESULT WritePcmMediaType(const WAVEFORMATEX& wfx, WM_MEDIA_TYPE* pType, uint32_t* pcbType);

// SetMediaType's check: an audio PCM type whose block is a sane WAVEFORMATEX
// of 8, 16, 24 or 32 bits; its format goes to wfx.
HRESULT ReadPcmMediaType(const WM_MEDIA_TYPE* pType, WAVEFORMATEX& wfx);

// The same check of the type a props object describes, asked through its
// interface, so that props made anywhere count.
HRESULT ReadPcmMediaType(IWMMediaProps& props, WAVEFORMATEX& wfx);

} // namespace trackfuse::wm
