/*
 * The C-style entry points for conversion streams: each checks its pointers, finds the stream
 * behind the handle and passes the work to it. Callers open a stream, prepare a header, convert
 * with it, unprepare it and close.
 */
#include "platform/acm/acm.h"

#include <new>

#include "platform/acm/AcmDriverRegistry.h"
#include "platform/acm/AcmStream.h"
#include "platform/acm/AcmStreamTable.h"

namespace trackfuse {

namespace {

// Runs one call on an open stream; callers see result codes, never
// exceptions.
template <class Fn> MMRESULT OnStream(HACMSTREAM has, Fn&& fn) {
  // Nothing thrown inside fn gets past this point: failed allocations become MMSYSERR_NOMEM, the
  // rest MMSYSERR_ERROR.
  try {
    AcmStream* stream = AcmStreamTable::Instance().Find(has);
    if (!stream) return MMSYSERR_INVALHANDLE;
    return fn(*stream);
  } catch (const std::bad_alloc&) {
    return MMSYSERR_NOMEM;
  } catch (...) {
    return MMSYSERR_ERROR;
  }
}

} // namespace

MMRESULT acmStreamOpen(HACMSTREAM* phas, const WAVEFORMATEX* pwfxSrc, const WAVEFORMATEX* pwfxDst) {
  // Once phas is known to be usable the handle is cleared, so the failures that follow leave the
  // caller with null and not a stale value.
  if (!phas) return MMSYSERR_INVALPARAM;
  *phas = nullptr;
  if (!pwfxSrc || !pwfxDst) return MMSYSERR_INVALPARAM;
  try {
    auto codec = AcmDriverRegistry::Installed().Open(*pwfxSrc, *pwfxDst);
    if (!codec) return ACMERR_NOTPOSSIBLE;
    *phas = AcmStreamTable::Instance().Add(std::make_unique<AcmStream>(std::move(codec)));
    return MMSYSERR_NOERROR;
  } catch (const std::bad_alloc&) {
    return MMSYSERR_NOMEM;
  } catch (...) {
    return MMSYSERR_ERROR;
  }
}

MMRESULT acmStreamSize(HACMSTREAM has, uint32_t cbInput, uint32_t* pdwOutputBytes,
                       uint32_t fdwSize) {
  // The pointer is checked inside the lambda, after the lookup, so a bad handle is reported ahead
  // of a null pointer.
  return OnStream(has, [&](AcmStream& stream) {
    if (!pdwOutputBytes) return MMSYSERR_INVALPARAM;
    return stream.Size(cbInput, *pdwOutputBytes, fdwSize);
  });
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash) {
  return OnStream(has, [&](AcmStream& stream) {
    return pash ? stream.PrepareHeader(*pash) : MMSYSERR_INVALPARAM;
  });
}

MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwConvert) {
  return OnStream(has, [&](AcmStream& stream) {
    return pash ? stream.Convert(*pash, fdwConvert) : MMSYSERR_INVALPARAM;
  });
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash) {
  return OnStream(has, [&](AcmStream& stream) {
    return pash ? stream.UnprepareHeader(*pash) : MMSYSERR_INVALPARAM;
  });
}

MMRESULT acmStreamClose(HACMSTREAM has) {
  // Headers still prepared are forgotten with the stream.
  return AcmStreamTable::Instance().Remove(has) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

} // namespace trackfuse
