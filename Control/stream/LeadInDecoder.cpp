/*
 * Pulls coded bytes from a stream, runs them through an ACM conversion to 16-bit PCM and serves
 * the result from pcm_, minus the frames still to be dropped. Read() copies what is left in pcm_
 * and calls DecodeMore() when that runs short. The end of the source is kept in endResult_, so
 * that it is returned only once the last decoded bytes have been handed over.
 */
#include "Control/stream/LeadInDecoder.h"

#include <algorithm>
#include <cstring>

#include "Control/stream/AcmPass.h"
#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

std::unique_ptr<LeadInDecoder> LeadInDecoder::Open(const WAVEFORMATEX& coded,
                                                   int64_t lFramesToDrop) {
  const WAVEFORMATEX decoded = MakePCMFormat(static_cast<int32_t>(coded.nSamplesPerSec),
                                             static_cast<int16_t>(coded.nChannels), 16);
  HACMSTREAM has = nullptr;
  // A zero block size is refused here because DecodeMore() divides by it.
  if (coded.nBlockAlign == 0 || acmStreamOpen(&has, &coded, &decoded) != MMSYSERR_NOERROR)
    return nullptr;
  return std::unique_ptr<LeadInDecoder>(
      new LeadInDecoder(AcmStreamPtr(has), decoded, coded.nBlockAlign, lFramesToDrop));
}

LeadInDecoder::LeadInDecoder(AcmStreamPtr decoder, const WAVEFORMATEX& decoded,
                             uint32_t cbCodedBlock, int64_t lFramesToDrop)
    : decoder_(std::move(decoder)), decoded_(decoded), cbCodedBlock_(cbCodedBlock),
      lFramesToDrop_(lFramesToDrop) {}

int32_t LeadInDecoder::Read(cSoundSTRM& stream, void* pBuffer, int32_t cBytes,
                            int32_t& cBytesRead) {
  cBytesRead = 0;
  auto* out = static_cast<uint8_t*>(pBuffer);
  // Whole frames only, so that the conversion behind never sees half a one.
  const auto cbAsked = static_cast<uint32_t>(std::max(cBytes, 0));
  const uint32_t cbWanted = cbAsked - cbAsked % decoded_.nBlockAlign;
  for (;;) {
    const auto cbTake = static_cast<uint32_t>(
        std::min<size_t>(cbPcm_, cbWanted - static_cast<uint32_t>(cBytesRead)));
    if (cbTake) std::memcpy(out + cBytesRead, pcm_.data() + pcmAt_, cbTake);
    pcmAt_ += cbTake;
    cbPcm_ -= cbTake;
    cBytesRead += static_cast<int32_t>(cbTake);
    // Tested before the count, so a read that takes exactly the last bytes already carries the end
    // code.
    if (cbPcm_ == 0 && endResult_) return *endResult_;
    if (static_cast<uint32_t>(cBytesRead) == cbWanted) return STRM_OK;
    // pcm_ is empty here, since otherwise the copy would have met the request; DecodeMore() relies
    // on that when it overwrites it.
    DecodeMore(stream, cbWanted - static_cast<uint32_t>(cBytesRead));
  }
}

void LeadInDecoder::DecodeMore(cSoundSTRM& stream, uint32_t cbWanted) {
  uint32_t cbCoded = 0;
  if (acmStreamSize(decoder_.get(), cbWanted, &cbCoded, ACM_STREAMSIZEF_DESTINATION) !=
      MMSYSERR_NOERROR)
    cbCoded = 0;
  // Whole blocks, and at least one: with blocks of 1024, an estimate of 2500 becomes 2048, and one
  // of 700 or a failed query becomes 1024.
  cbCoded = std::max(cbCoded - cbCoded % cbCodedBlock_, cbCodedBlock_);
  if (coded_.size() < cbCoded) coded_.resize(cbCoded);

  int32_t cbRead = 0;
  // Held bytes count towards the request: 300 held of 2048 leaves 1748 to read.
  const auto cbAsked = static_cast<int32_t>(cbCoded - std::min(cbCodedHeld_, cbCoded));
  const int32_t result = stream.Read(coded_.data() + cbCodedHeld_, cbAsked, cbRead);
  cbRead = std::clamp(cbRead, 0, cbAsked);
  // A read that delivers nothing cannot make progress: take it as the end.
  if (result != STRM_OK || (cbRead == 0 && cbAsked > 0))
    endResult_ = result == STRM_OK ? STRM_END : result;
  const uint32_t cbSource = cbCodedHeld_ + static_cast<uint32_t>(cbRead);

  // Room for all it can give, the end's flush included.
  uint32_t cbRoom = 0;
  if (acmStreamSize(decoder_.get(), cbSource, &cbRoom, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
    cbRoom = 0;
  pcm_.resize(std::max<size_t>(pcm_.size(), cbRoom));
  pcmAt_ = cbPcm_ = 0;

  uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN;
  if (!bStarted_) flags |= ACM_STREAMCONVERTF_START;
  if (endResult_) flags |= ACM_STREAMCONVERTF_END;
  bStarted_ = true;
  // Cleared before the pass, so a refused block takes its held bytes with it instead of being
  // offered again.
  cbCodedHeld_ = 0;
  // A block that does not decode is lost, as in cPCM; reading goes on.
  if (const std::optional<AcmPass> pass =
          ConvertPass(decoder_.get(), coded_.data(), cbSource, pcm_.data(), cbRoom, flags)) {
    cbPcm_ = pass->cbMade;
    cbCodedHeld_ = cbSource - pass->cbUsed;
    std::memmove(coded_.data(), coded_.data() + pass->cbUsed, cbCodedHeld_);
  }
  DropLeadIn();
}

void LeadInDecoder::DropLeadIn() {
  const auto cbFrame = size_t{decoded_.nBlockAlign};
  // With 1152 frames to drop and 1000 decoded, all 1000 go and 152 are left for the next pass.
  const auto nDropped = static_cast<int64_t>(
      std::min<uint64_t>(static_cast<uint64_t>(lFramesToDrop_), cbPcm_ / cbFrame));
  pcmAt_ += static_cast<size_t>(nDropped) * cbFrame;
  cbPcm_ -= static_cast<size_t>(nDropped) * cbFrame;
  lFramesToDrop_ -= nDropped;
}

} // namespace trackfuse
