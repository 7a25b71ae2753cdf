#include "platform/acm/PcmResampleCodec.h"

#include <algorithm>

namespace trackfuse {

namespace {

// Source frames resampled per libsoxr call, at most.
constexpr size_t kChunkFrames = 2048;
// Reals one call may produce: the output buffer stays a few MiB whatever the
// rates and the channel count (up to 256 channels, 4096 frames or more).
constexpr size_t kMaxOutSamples = size_t{1} << 20;
// libsoxr holds back up to about 0.17 s of output (filter delay plus its
// block buffering) at every rate pair from 8 to 192 kHz; a quarter second
// leaves room to spare.
constexpr uint64_t kTailDivisor = 4;
constexpr uint64_t kTailSlackFrames = 64;

} // namespace

std::unique_ptr<PcmResampleCodec> PcmResampleCodec::Create(const PcmFormat& src,
                                                           const PcmFormat& dst,
                                                           const PcmSampleConverter& samples) {
  const uint64_t nLow = std::min(src.nSamplesPerSec, dst.nSamplesPerSec);
  const uint64_t nHigh = std::max(src.nSamplesPerSec, dst.nSamplesPerSec);
  if (nLow == 0 || nHigh > nLow * kMaxRateRatio) return nullptr;
  // Widths beyond 16 bits get the resampler's 28-bit quality.
  const unsigned long recipe = dst.nValidBits > 16 ? SOXR_VHQ : SOXR_HQ;
  auto resampler =
      SoxrResampler::Create(src.nSamplesPerSec, dst.nSamplesPerSec, samples.RealChannels(), recipe);
  if (!resampler) return nullptr;
  return std::unique_ptr<PcmResampleCodec>(
      new PcmResampleCodec(src, dst, samples, std::move(resampler)));
}

PcmResampleCodec::PcmResampleCodec(const PcmFormat& src, const PcmFormat& dst,
                                   const PcmSampleConverter& samples,
                                   std::unique_ptr<SoxrResampler> resampler)
    : nSrcRate_(src.nSamplesPerSec), nDstRate_(dst.nSamplesPerSec), cbSrcFrame_(src.CbFrame()),
      cbDstFrame_(dst.CbFrame()), nChannels_(samples.RealChannels()),
      nTailFrames_(nDstRate_ / kTailDivisor + kTailSlackFrames), samples_(samples),
      resampler_(std::move(resampler)) {
  const uint64_t nChunkOut = (kChunkFrames * nDstRate_ + nSrcRate_ - 1) / nSrcRate_;
  nOutChunkFrames_ = static_cast<size_t>(
      std::min<uint64_t>(nChunkOut + nTailFrames_, kMaxOutSamples / nChannels_));
  // As many source frames as the output buffer has room for.
  nInChunkFrames_ = static_cast<size_t>(
      std::clamp<uint64_t>(nOutChunkFrames_ * nSrcRate_ / nDstRate_, 1, kChunkFrames));
  realIn_.resize(nInChunkFrames_ * nChannels_);
  realOut_.resize(nOutChunkFrames_ * nChannels_);
}

uint64_t PcmResampleCodec::MaxDestinationBytes(uint64_t cbSource) const {
  const uint64_t nSrcFrames = cbSource / cbSrcFrame_;
  const uint64_t nOut = (nSrcFrames * nDstRate_ + nSrcRate_ - 1) / nSrcRate_;
  return (nOut + nTailFrames_ + 1) * cbDstFrame_;
}

uint64_t PcmResampleCodec::MaxSourceBytes(uint64_t cbDestination) const {
  const uint64_t nDstFrames = cbDestination / cbDstFrame_;
  if (nDstFrames <= nTailFrames_ + 1) return 0;
  return (nDstFrames - nTailFrames_ - 1) * nSrcRate_ / nDstRate_ * cbSrcFrame_;
}

void PcmResampleCodec::Reset() {
  resampler_->Clear();
  bDraining_ = false;
}

void PcmResampleCodec::Emit(DstCursor& dst, size_t nFrames) {
  samples_.FromReal(realOut_.data(), dst.io.pbDst + dst.io.cbDstUsed, nFrames);
  dst.io.cbDstUsed += static_cast<uint32_t>(nFrames * cbDstFrame_);
  dst.nRoomFrames -= nFrames;
}

bool PcmResampleCodec::DrainTail(DstCursor& dst) {
  while (dst.nRoomFrames > 0) {
    size_t nFrames = 0;
    if (!resampler_->Drain(realOut_.data(), std::min(dst.nRoomFrames, nOutChunkFrames_), nFrames))
      return false;
    if (nFrames == 0) {
      // All delivered: whatever comes next is a new signal.
      bDraining_ = false;
      resampler_->Clear();
      break;
    }
    Emit(dst, nFrames);
  }
  return true;
}

MMRESULT PcmResampleCodec::Convert(AcmConvertIo& io, uint32_t fdwConvert) {
  io.cbSrcUsed = io.cbDstUsed = 0;
  DstCursor dst{io, io.cbDst / cbDstFrame_};
  // The tail of an ended signal goes out before anything new is taken.
  if (bDraining_) {
    if (!DrainTail(dst)) return MMSYSERR_ERROR;
    if (bDraining_) return MMSYSERR_NOERROR; // no room left for new input
  }

  const size_t nSrcFrames = io.cbSrc / cbSrcFrame_;
  size_t nUsed = 0;
  while (nUsed < nSrcFrames && dst.nRoomFrames > 0) {
    const size_t nChunk = std::min(nSrcFrames - nUsed, nInChunkFrames_);
    samples_.ToReal(io.pbSrc + nUsed * cbSrcFrame_, realIn_.data(), nChunk);
    SoxrResampler::Step step;
    if (!resampler_->Process(realIn_.data(), nChunk, realOut_.data(),
                             std::min(dst.nRoomFrames, nOutChunkFrames_), step))
      return MMSYSERR_ERROR;
    Emit(dst, step.nFramesProduced);
    nUsed += step.nFramesUsed;
    if (step.nFramesUsed == 0 && step.nFramesProduced == 0) break;
  }
  io.cbSrcUsed = static_cast<uint32_t>(nUsed * cbSrcFrame_);

  if ((fdwConvert & ACM_STREAMCONVERTF_END) && nUsed == nSrcFrames) {
    // A partial last frame holds no whole sample: taken, nothing comes of it.
    io.cbSrcUsed = io.cbSrc;
    bDraining_ = true;
    if (!DrainTail(dst)) return MMSYSERR_ERROR;
  }
  return MMSYSERR_NOERROR;
}

} // namespace trackfuse
