#pragma once
// Audio compression manager stand-in: conversion streams between audio
// formats, served by the installed drivers (PCM now; coded drivers plug into
// the same driver interface, see AcmDriver.h).
//
// Stream semantics callers rely on:
// - with ACM_STREAMCONVERTF_BLOCKALIGN only whole source blocks (nBlockAlign
//   bytes) are converted; cbSrcLengthUsed says how many bytes were taken and
//   the caller keeps the rest for the next call;
// - state (resampler history, codec state) is kept across calls;
// - ACM_STREAMCONVERTF_START resets that state, ACM_STREAMCONVERTF_END flushes
//   it into this call's output (the partial last source block is then taken
//   too);
// - acmStreamSize with ACM_STREAMSIZEF_DESTINATION gives a source length whose
//   conversion, the flush included, never produces more than that many bytes;
//   with ACM_STREAMSIZEF_SOURCE it gives the most bytes a conversion of that
//   many source bytes can produce;
// - a conversion that hands the bytes on unchanged (ConvertsAsCopy in
//   PcmFormat.h) may be given one buffer as source and destination: it then
//   moves nothing.

#include <cstdint>
#include <memory>

#include "platform/acm/mmreg.h"

namespace trackfuse {

using MMRESULT = uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
inline constexpr MMRESULT ACMERR_BUSY = 513;
inline constexpr MMRESULT ACMERR_UNPREPARED = 514;

inline constexpr uint32_t ACM_STREAMSIZEF_SOURCE = 0x00000000;
inline constexpr uint32_t ACM_STREAMSIZEF_DESTINATION = 0x00000001;

inline constexpr uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
inline constexpr uint32_t ACM_STREAMCONVERTF_START = 0x00000010;
inline constexpr uint32_t ACM_STREAMCONVERTF_END = 0x00000020;

inline constexpr uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
inline constexpr uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;

struct ACMSTREAMHEADER {
  uint32_t cbStruct = 84;
  uint32_t fdwStatus = 0;
  uint8_t* pbSrc = nullptr;
  uint32_t cbSrcLength = 0;
  uint32_t cbSrcLengthUsed = 0;
  uint8_t* pbDst = nullptr;
  uint32_t cbDstLength = 0;
  uint32_t cbDstLengthUsed = 0;
};

struct AcmStream;
using HACMSTREAM = AcmStream*;

// Opens a conversion from pwfxSrc (with its cbSize extra bytes) to pwfxDst.
// ACMERR_NOTPOSSIBLE when no installed driver converts between them.
MMRESULT acmStreamOpen(HACMSTREAM* phas, const WAVEFORMATEX* pwfxSrc, const WAVEFORMATEX* pwfxDst);
MMRESULT acmStreamSize(HACMSTREAM has, uint32_t cbInput, uint32_t* pdwOutputBytes,
                       uint32_t fdwSize);
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash);
MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwConvert);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash);
MMRESULT acmStreamClose(HACMSTREAM has);

struct AcmStreamCloser {
  void operator()(HACMSTREAM has) const noexcept { acmStreamClose(has); }
};
using AcmStreamPtr = std::unique_ptr<AcmStream, AcmStreamCloser>;

} // namespace trackfuse
