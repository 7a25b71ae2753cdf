#include "Control/decoders/WavTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Control/stream/mdlFunctions.h"
#include "platform/wave/CodedFormatRecord.h"
#include "platform/wave/PcmFormat.h"

namespace trackfuse {

namespace {

// The record's own wSamplesPerBlock; 0 when it has none.
uint32_t RecordedSamplesPerBlock(const WAVEFORMATEX& wfx) {
  return wfx.cbSize >= 2 ? ExtraField16(wfx, 0) : 0;
}

// What the block align leaves room for; 0 when the layout is not known (an
// ADPCM record of another width that does not say).
uint32_t SamplesPerBlockOfLayout(const WAVEFORMATEX& wfx) {
  constexpr uint16_t kAdpcmBits = 4;
  switch (wfx.wFormatTag) {
  case WAVE_FORMAT_IMA_ADPCM:
    return wfx.wBitsPerSample == kAdpcmBits
               ? ImaAdpcmSamplesPerBlock(wfx.nBlockAlign, wfx.nChannels)
               : 0;
  case WAVE_FORMAT_ADPCM:
    return wfx.wBitsPerSample == kAdpcmBits ? MsAdpcmSamplesPerBlock(wfx.nBlockAlign, wfx.nChannels)
                                            : 0;
  case WAVE_FORMAT_GSM610:
    return wfx.nBlockAlign / kGsm610BlockAlign * uint32_t{kGsm610SamplesPerBlock};
  default:
    return 0;
  }
}

// Frames per block of the block-coded formats; 0 for the others.
uint32_t FramesPerBlock(const WAVEFORMATEX& wfx) {
  if (PcmFormat::IsUncompressed(wfx)) return 1;
  switch (wfx.wFormatTag) {
  case WAVE_FORMAT_ALAW:
  case WAVE_FORMAT_MULAW:
    return wfx.nBlockAlign / wfx.nChannels;
  case WAVE_FORMAT_IMA_ADPCM:
  case WAVE_FORMAT_ADPCM:
  case WAVE_FORMAT_GSM610:
    if (const uint32_t nRecorded = RecordedSamplesPerBlock(wfx); nRecorded != 0) return nRecorded;
    return SamplesPerBlockOfLayout(wfx);
  default:
    return 0;
  }
}

// A header may declare far more data than any file holds (an RF64 size):
// counts stop at the largest a signed count holds.
int64_t FloorToInt64(double v) { return RoundHalfEven(std::floor(v)); }

} // namespace

// MPEG audio's frames are found by their headers, whatever block align the
// header states (FFmpeg writes 576): offsets into it are not rounded.
WavTimeline::WavTimeline(const WAVEFORMATEX& wfx, uint32_t nFramesPerBlock)
    : nSamplesPerSec_(wfx.nSamplesPerSec),
      cbBlock_(wfx.wFormatTag == WAVE_FORMAT_MPEGLAYER3 ? 1 : wfx.nBlockAlign),
      nFramesPerBlock_(nFramesPerBlock), cbAvgPerSec_(wfx.nAvgBytesPerSec) {}

std::optional<WavTimeline> WavTimeline::From(const WAVEFORMATEX& wfx,
                                             std::optional<uint32_t> lFactFrames,
                                             uint64_t cbDeclared) {
  if (wfx.nSamplesPerSec == 0 || wfx.nChannels == 0 || wfx.nBlockAlign == 0) return std::nullopt;
  const uint32_t nFramesPerBlock = FramesPerBlock(wfx);
  if (nFramesPerBlock == 0 && wfx.nAvgBytesPerSec == 0) return std::nullopt;
  WavTimeline timeline(wfx, nFramesPerBlock);
  // Uncompressed data counts itself. A coded file's count is taken when it
  // fits the data declared: a placeholder (0, or all ones) or a count for
  // more than the data holds says nothing.
  if (lFactFrames && !PcmFormat::IsUncompressed(wfx) && *lFactFrames > 0 &&
      *lFactFrames <= timeline.LayoutFrames(cbDeclared))
    timeline.lFactFrames_ = *lFactFrames;
  return timeline;
}

int64_t WavTimeline::LayoutFrames(uint64_t cbBytes) const {
  if (nFramesPerBlock_ != 0) {
    const uint64_t nBlocks = cbBytes / cbBlock_;
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (nBlocks > kMax / nFramesPerBlock_) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(nBlocks * nFramesPerBlock_);
  }
  return FloorToInt64(static_cast<double>(cbBytes) * nSamplesPerSec_ / cbAvgPerSec_);
}

int64_t WavTimeline::FramesIn(uint64_t cbBytes) const {
  const int64_t lFrames = LayoutFrames(cbBytes);
  return lFactFrames_ ? std::min(lFrames, *lFactFrames_) : lFrames;
}

uint64_t WavTimeline::OffsetOfFrame(int64_t lFrame) const {
  if (lFrame <= 0) return 0;
  if (nFramesPerBlock_ != 0) return static_cast<uint64_t>(lFrame) / nFramesPerBlock_ * cbBlock_;
  const auto cbOffset = static_cast<uint64_t>(
      FloorToInt64(static_cast<double>(lFrame) * cbAvgPerSec_ / nSamplesPerSec_));
  return BlockStart(cbOffset);
}

int64_t WavTimeline::FramesBefore(int64_t lFrame, uint64_t cbBlockStart) const {
  if (nFramesPerBlock_ == 0) return 0;
  return std::max<int64_t>(0, lFrame - LayoutFrames(cbBlockStart));
}

int64_t WavTimeline::BitsPerSecond() const {
  if (nFramesPerBlock_ == 0) return int64_t{cbAvgPerSec_} * 8;
  return RoundHalfEven(static_cast<double>(uint64_t{cbBlock_} * 8 * nSamplesPerSec_) /
                       nFramesPerBlock_);
}

} // namespace trackfuse
