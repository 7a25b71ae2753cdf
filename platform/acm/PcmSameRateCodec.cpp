#include "platform/acm/PcmSameRateCodec.h"

#include <algorithm>
#include <cstring>

namespace trackfuse {

MMRESULT PcmSameRateCodec::Convert(AcmConvertIo& io, uint32_t fdwConvert) {
  const size_t nSrcFrames = io.cbSrc / cbSrcFrame_;
  const size_t nFrames = std::min<size_t>(nSrcFrames, io.cbDst / cbDstFrame_);
  if (samples_)
    samples_->Convert(io.pbSrc, io.pbDst, nFrames);
  else if (nFrames && io.pbDst != io.pbSrc) // in place there is nothing to move
    std::memcpy(io.pbDst, io.pbSrc, nFrames * cbSrcFrame_);
  io.cbSrcUsed = static_cast<uint32_t>(nFrames * cbSrcFrame_);
  io.cbDstUsed = static_cast<uint32_t>(nFrames * cbDstFrame_);
  // At the end a partial frame is taken too: it holds no whole sample, so
  // nothing comes of it.
  if ((fdwConvert & ACM_STREAMCONVERTF_END) && nFrames == nSrcFrames) io.cbSrcUsed = io.cbSrc;
  return MMSYSERR_NOERROR;
}

} // namespace trackfuse
