/*
 * Checks the caller's conversion headers and hands their buffers to one codec. A header has to be
 * prepared before it is converted; preparing records its address, buffers and lengths, and later
 * calls are compared with that record because the caller can change the structure in between. A
 * header counts as prepared only when both the record and its own status bit say so.
 */
#include "platform/acm/AcmStream.h"

#include <algorithm>
#include <limits>

namespace trackfuse {

namespace {

constexpr uint32_t kConvertFlags =
    ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;

// A null buffer is accepted only with a length of zero.
bool BuffersValid(const ACMSTREAMHEADER& header) {
  return (header.pbSrc || header.cbSrcLength == 0) && (header.pbDst || header.cbDstLength == 0);
}

} // namespace

MMRESULT AcmStream::Size(uint32_t cbInput, uint32_t& cbOutput, uint32_t fdwSize) const {
  uint64_t cbResult = 0;
  if (fdwSize == ACM_STREAMSIZEF_SOURCE)
    cbResult = codec_->MaxDestinationBytes(cbInput);
  else if (fdwSize == ACM_STREAMSIZEF_DESTINATION)
    cbResult = codec_->MaxSourceBytes(cbInput);
  else
    return MMSYSERR_INVALFLAG;
  // No length fits, or the answer does not fit the 32-bit field.
  if (cbResult == 0 || cbResult > std::numeric_limits<uint32_t>::max()) return ACMERR_NOTPOSSIBLE;
  cbOutput = static_cast<uint32_t>(cbResult);
  return MMSYSERR_NOERROR;
}

std::vector<AcmStream::Prepared>::iterator AcmStream::FindPrepared(const ACMSTREAMHEADER& header) {
  return std::find_if(prepared_.begin(), prepared_.end(),
                      [&](const Prepared& p) { return p.header == &header; });
}

MMRESULT AcmStream::PrepareHeader(ACMSTREAMHEADER& header) {
  if (header.cbStruct != kAcmStreamHeaderSize || !BuffersValid(header)) return MMSYSERR_INVALPARAM;
  const Prepared entry{&header, header.pbSrc, header.cbSrcLength, header.pbDst, header.cbDstLength};
  // A header at an address seen before (a caller's stack slot) is prepared
  // afresh.
  auto it = FindPrepared(header);
  if (it != prepared_.end())
    *it = entry;
  else
    prepared_.push_back(entry);
  header.fdwStatus =
      (header.fdwStatus | ACMSTREAMHEADER_STATUSF_PREPARED) & ~ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}

MMRESULT AcmStream::Convert(ACMSTREAMHEADER& header, uint32_t fdwConvert) {
  if (header.cbStruct != kAcmStreamHeaderSize) return MMSYSERR_INVALPARAM;
  if (fdwConvert & ~kConvertFlags) return MMSYSERR_INVALFLAG;
  auto it = FindPrepared(header);
  if (it == prepared_.end() || !(header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
    return ACMERR_UNPREPARED;
  // The buffers must be the prepared ones, but the lengths may be smaller: a header prepared with
  // 4096 source bytes can be converted with 1000, and with 4096 again afterwards, but not with
  // 5000.
  if (header.pbSrc != it->pbSrc || header.pbDst != it->pbDst ||
      header.cbSrcLength > it->cbSrcLength || header.cbDstLength > it->cbDstLength)
    return MMSYSERR_INVALPARAM;

  header.fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
  header.cbSrcLengthUsed = header.cbDstLengthUsed = 0;
  // Codecs expect START to have been applied before Convert. Without the flag the codec carries on
  // from its history and held output.
  if (fdwConvert & ACM_STREAMCONVERTF_START) codec_->Reset();
  AcmConvertIo io;
  io.pbSrc = header.pbSrc;
  io.cbSrc = header.cbSrcLength;
  io.pbDst = header.pbDst;
  io.cbDst = header.cbDstLength;
  const MMRESULT result = codec_->Convert(io, fdwConvert);
  header.cbSrcLengthUsed = io.cbSrcUsed;
  header.cbDstLengthUsed = io.cbDstUsed;
  // Set after a codec error as well: it marks the call as finished, and the return value tells
  // whether it succeeded.
  header.fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return result;
}

MMRESULT AcmStream::UnprepareHeader(ACMSTREAMHEADER& header) {
  if (header.cbStruct != kAcmStreamHeaderSize) return MMSYSERR_INVALPARAM;
  auto it = FindPrepared(header);
  if (it == prepared_.end() || !(header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
    return ACMERR_UNPREPARED;
  // Lengths are not compared here, so a header whose length was changed after preparing can still
  // be released.
  if (header.pbSrc != it->pbSrc || header.pbDst != it->pbDst) return MMSYSERR_INVALPARAM;
  prepared_.erase(it);
  header.fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

} // namespace trackfuse
