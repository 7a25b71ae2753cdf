#pragma once
// One opened conversion between two formats: what a driver hands the stream
// layer for each acmStreamOpen.

#include <cstdint>

#include "platform/acm/acm.h"

namespace trackfuse {

// The buffers of one conversion call and what the codec took from and gave
// to them.
struct AcmConvertIo {
  const uint8_t* pbSrc = nullptr;
  uint32_t cbSrc = 0;
  uint8_t* pbDst = nullptr;
  uint32_t cbDst = 0;
  uint32_t cbSrcUsed = 0;
  uint32_t cbDstUsed = 0;
};

class IAcmCodec {
public:
  virtual ~IAcmCodec() = default;

  // The most bytes one Convert of cbSource source bytes can produce, output
  // the codec still holds from earlier calls and the END flush included.
  virtual uint64_t MaxDestinationBytes(uint64_t cbSource) const = 0;
  // The largest source length (whole source blocks) whose Convert, the END
  // flush included, never produces more than cbDestination bytes; 0 when no
  // source length fits.
  virtual uint64_t MaxSourceBytes(uint64_t cbDestination) const = 0;

  // Converts with the ACM_STREAMCONVERTF_* flags (START has already been
  // applied through Reset). Writes at most cbDst bytes: output that does not
  // fit stays in the codec and comes first in the next call. Takes whole
  // source blocks only unless END is given, and reports what it took in
  // cbSrcUsed; the caller keeps the rest.
  virtual MMRESULT Convert(AcmConvertIo& io, uint32_t fdwConvert) = 0;

  // Bytes of one source block: the codec takes whole ones only.
  virtual uint32_t SourceBlockBytes() const = 0;

  // True while an ended signal (END given) still has output to deliver:
  // it did not fit the last destination.
  virtual bool HasPendingOutput() const = 0;

  // Forgets history and held output: the next Convert starts a new signal.
  virtual void Reset() = 0;
};

} // namespace trackfuse
