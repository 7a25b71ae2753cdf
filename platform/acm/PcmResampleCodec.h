#pragma once
// PCM to PCM at another sample rate, through libsoxr: source frames become
// reals (width and channels mapped), are resampled, and are rounded into the
// destination width. The resampler's history carries across calls; END
// drains it.

#include <memory>
#include <vector>

#include "platform/acm/AcmCodec.h"
#include "platform/acm/PcmSampleConverter.h"
#include "platform/acm/SoxrResampler.h"
#include "platform/wave/PcmFormat.h"

#include "trackfuse/Types.h"

namespace trackfuse {

class PcmResampleCodec final : public IAcmCodec {
public:
  // Rates further apart than this are refused: one source frame would give
  // more frames than a call can take, and the resampler's queue would grow
  // without bound (8 kHz to 1 MHz is a ratio of 125).
  static constexpr uint64_t kMaxRateRatio = kMaxResampleRatio;

  // Null when libsoxr cannot resample between the two rates, or they are
  // more than kMaxRateRatio times apart.
  static std::unique_ptr<PcmResampleCodec> Create(const PcmFormat& src, const PcmFormat& dst,
                                                  const PcmSampleConverter& samples);

  uint64_t MaxDestinationBytes(uint64_t cbSource) const override;
  uint64_t MaxSourceBytes(uint64_t cbDestination) const override;
  MMRESULT Convert(AcmConvertIo& io, uint32_t fdwConvert) override;
  uint32_t SourceBlockBytes() const override { return cbSrcFrame_; }
  bool HasPendingOutput() const override { return bDraining_; }
  void Reset() override;

  // Most frames the resampler holds back at any time (its filter delay and
  // block buffering), in destination frames.
  uint64_t TailFrames() const { return nTailFrames_; }

private:
  PcmResampleCodec(const PcmFormat& src, const PcmFormat& dst, const PcmSampleConverter& samples,
                   std::unique_ptr<SoxrResampler> resampler);

  // Where the call in progress writes next.
  struct DstCursor {
    AcmConvertIo& io;
    size_t nRoomFrames;
  };
  // Writes nFrames resampled frames from realOut_ at the cursor.
  void Emit(DstCursor& dst, size_t nFrames);
  // Takes out what the ended signal still holds, as far as there is room.
  bool DrainTail(DstCursor& dst);

  uint64_t nSrcRate_;
  uint64_t nDstRate_;
  uint32_t cbSrcFrame_;
  uint32_t cbDstFrame_;
  uint16_t nChannels_; // of the reals the resampler works on
  uint64_t nTailFrames_;
  PcmSampleConverter samples_;
  std::unique_ptr<SoxrResampler> resampler_;
  std::vector<double> realIn_;  // nInChunkFrames_ source frames as reals
  std::vector<double> realOut_; // what the resampler gives for one chunk
  size_t nInChunkFrames_;
  size_t nOutChunkFrames_;
  bool bDraining_ = false; // END taken, tail not all delivered yet
};

} // namespace trackfuse
