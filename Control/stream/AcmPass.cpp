/*
 * Runs one block through an open ACM stream, with a header that lives for this call only.
 */
#include "Control/stream/AcmPass.h"

#include <algorithm>

namespace trackfuse {

std::optional<AcmPass> ConvertPass(HACMSTREAM has, uint8_t* pbSource, uint32_t cbSource,
                                   uint8_t* pbOutput, uint32_t cbOutput, uint32_t fdwConvert) {
  ACMSTREAMHEADER header;
  header.pbSrc = pbSource;
  header.cbSrcLength = cbSource;
  header.pbDst = pbOutput;
  header.cbDstLength = cbOutput;
  if (acmStreamPrepareHeader(has, &header) != MMSYSERR_NOERROR) return std::nullopt;
  std::optional<AcmPass> pass;
  // The used counts are capped at the buffer sizes passed in, so a caller advancing by them stays
  // inside both buffers.
  if (acmStreamConvert(has, &header, fdwConvert) == MMSYSERR_NOERROR)
    pass = AcmPass{std::min(header.cbSrcLengthUsed, cbSource),
                   std::min(header.cbDstLengthUsed, cbOutput)};
  // A prepared header must be unprepared even when the conversion failed.
  acmStreamUnprepareHeader(has, &header);
  return pass;
}

} // namespace trackfuse
