#include "platform/acm/AcmCodecChain.h"

#include <algorithm>
#include <cstring>

namespace trackfuse {

namespace {

// Intermediate room: a few coded blocks or a few thousand PCM frames per
// step, so each step runs on cache-sized pieces.
constexpr size_t kMidBytes = 64 * 1024;

} // namespace

AcmCodecChain::AcmCodecChain(std::unique_ptr<IAcmCodec> first, std::unique_ptr<IAcmCodec> second)
    : first_(std::move(first)), second_(std::move(second)), mid_(kMidBytes) {}

// Between calls the intermediate holds less than one block of the second
// step's input (it takes every whole block it has room for); that part comes
// out with the next call's output.
uint64_t AcmCodecChain::MaxDestinationBytes(uint64_t cbSource) const {
  return second_->MaxDestinationBytes(first_->MaxDestinationBytes(cbSource) +
                                      second_->SourceBlockBytes());
}

uint64_t AcmCodecChain::MaxSourceBytes(uint64_t cbDestination) const {
  const uint64_t cbSecond = second_->MaxSourceBytes(cbDestination);
  if (cbSecond <= second_->SourceBlockBytes()) return 0;
  return first_->MaxSourceBytes(cbSecond - second_->SourceBlockBytes());
}

bool AcmCodecChain::HasPendingOutput() const {
  return cbMid_ > 0 || first_->HasPendingOutput() || second_->HasPendingOutput();
}

void AcmCodecChain::Reset() {
  first_->Reset();
  second_->Reset();
  midStart_ = cbMid_ = 0;
  bFirstEnded_ = false;
}

MMRESULT AcmCodecChain::RunSecond(AcmConvertIo& io, bool bEnd, bool& bProgress) {
  AcmConvertIo step;
  step.pbSrc = mid_.data() + midStart_;
  step.cbSrc = static_cast<uint32_t>(cbMid_);
  step.pbDst = io.pbDst + io.cbDstUsed;
  step.cbDst = io.cbDst - io.cbDstUsed;
  const MMRESULT result =
      second_->Convert(step, ACM_STREAMCONVERTF_BLOCKALIGN | (bEnd ? ACM_STREAMCONVERTF_END : 0));
  if (result != MMSYSERR_NOERROR) return result;
  midStart_ += step.cbSrcUsed;
  cbMid_ -= step.cbSrcUsed;
  io.cbDstUsed += step.cbDstUsed;
  bProgress = bProgress || step.cbSrcUsed > 0 || step.cbDstUsed > 0;
  return MMSYSERR_NOERROR;
}

MMRESULT AcmCodecChain::RunFirst(AcmConvertIo& io, bool bEnd, bool& bProgress) {
  if (midStart_ > 0) {
    std::memmove(mid_.data(), mid_.data() + midStart_, cbMid_);
    midStart_ = 0;
  }
  AcmConvertIo step;
  step.pbSrc = io.pbSrc + io.cbSrcUsed;
  step.cbSrc = io.cbSrc - io.cbSrcUsed;
  step.pbDst = mid_.data() + cbMid_;
  step.cbDst = static_cast<uint32_t>(mid_.size() - cbMid_);
  const MMRESULT result =
      first_->Convert(step, ACM_STREAMCONVERTF_BLOCKALIGN | (bEnd ? ACM_STREAMCONVERTF_END : 0));
  if (result != MMSYSERR_NOERROR) return result;
  io.cbSrcUsed += step.cbSrcUsed;
  cbMid_ += step.cbDstUsed;
  if (bEnd && step.cbSrcUsed == step.cbSrc) bFirstEnded_ = true;
  bProgress = bProgress || step.cbSrcUsed > 0 || step.cbDstUsed > 0;
  return MMSYSERR_NOERROR;
}

MMRESULT AcmCodecChain::Convert(AcmConvertIo& io, uint32_t fdwConvert) {
  io.cbSrcUsed = io.cbDstUsed = 0;
  const bool bEnd = (fdwConvert & ACM_STREAMCONVERTF_END) != 0;
  for (;;) {
    bool bProgress = false;
    // The second step ends only once the first has taken the end (even of
    // an empty last call: its tail may still be held) and handed over
    // everything.
    const bool bFirstDone =
        bEnd && bFirstEnded_ && io.cbSrcUsed == io.cbSrc && !first_->HasPendingOutput();
    MMRESULT result = RunSecond(io, bFirstDone, bProgress);
    if (result != MMSYSERR_NOERROR) return result;
    if (bFirstDone) {
      // The signal is over once the second step holds nothing either.
      if (!second_->HasPendingOutput() && cbMid_ == 0) bFirstEnded_ = false;
      return MMSYSERR_NOERROR;
    }
    if (io.cbDstUsed == io.cbDst) return MMSYSERR_NOERROR;
    result = RunFirst(io, bEnd, bProgress);
    if (result != MMSYSERR_NOERROR) return result;
    if (!bProgress) {
      if (!bEnd) return MMSYSERR_NOERROR;
      // Nothing moves any more: one last pass lets the second step flush.
      if (io.cbSrcUsed == io.cbSrc && !first_->HasPendingOutput()) continue;
      return MMSYSERR_NOERROR;
    }
  }
}

} // namespace trackfuse
