#pragma once
// Sample-by-sample conversion between two uncompressed layouts at one rate:
// width, encoding and channel count. Also the two halves of that conversion
// around a resampler (source frames to reals, reals to destination frames).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wave/PcmFormat.h"

namespace trackfuse {

class PcmSampleConverter {
public:
  // Equal counts pass through, one channel is copied to all, many are
  // averaged into one; any other pair is mixed by a speaker matrix.
  enum class ChannelMap { Same, Duplicate, Average, Matrix };
  struct Params {
    uint16_t nSrcChannels = 0;
    uint16_t nDstChannels = 0;
    ChannelMap map = ChannelMap::Same;
    int32_t srcMask = -1; // clears the padding bits below the valid ones
    int32_t dstMask = -1;
    unsigned nDstValidBits = 0;
    // Matrix only: a row of source weights per destination channel. The mix
    // is taken in reals and rounded once, into the destination width.
    std::vector<double> weights;
  };

  // Null when the destination is not integer.
  static std::optional<PcmSampleConverter> Create(const PcmFormat& src, const PcmFormat& dst);

  void Convert(const uint8_t* pbSrc, uint8_t* pbDst, size_t nFrames) const {
    convert_(pbSrc, pbDst, nFrames, params_);
  }
  // Channels of the reals between ToReal and FromReal: a mono source that
  // becomes several channels stays mono until FromReal, so a resampler in
  // between works on one channel only.
  uint16_t RealChannels() const {
    return params_.map == ChannelMap::Duplicate ? uint16_t{1} : params_.nDstChannels;
  }
  // nFrames source frames to interleaved reals with RealChannels() channels.
  void ToReal(const uint8_t* pbSrc, double* pReal, size_t nFrames) const {
    toReal_(pbSrc, pReal, nFrames, params_);
  }
  // nFrames interleaved reals (RealChannels() channels) to destination
  // frames, rounded and clipped.
  void FromReal(const double* pReal, uint8_t* pbDst, size_t nFrames) const {
    fromReal_(pReal, pbDst, nFrames, params_);
  }

  using ConvertFn = void (*)(const uint8_t*, uint8_t*, size_t, const Params&);
  using ToRealFn = void (*)(const uint8_t*, double*, size_t, const Params&);
  using FromRealFn = void (*)(const double*, uint8_t*, size_t, const Params&);

private:
  PcmSampleConverter(const Params& params, ConvertFn convert, ToRealFn toReal, FromRealFn fromReal)
      : params_(params), convert_(convert), toReal_(toReal), fromReal_(fromReal) {}

  Params params_;
  ConvertFn convert_;
  ToRealFn toReal_;
  FromRealFn fromReal_;
};

} // namespace trackfuse
