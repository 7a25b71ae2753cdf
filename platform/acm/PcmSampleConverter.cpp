/*
 * Turns frames of one PCM layout into another through template functions made for each pair of
 * sample types. Create picks the channel map, the masks and the function pointers once, so the
 * later calls no longer choose a sample type. ForEachSample is the shared loop: it loads source
 * samples, maps channels and hands each result to a sink that stores bytes or reals. Integer
 * samples stay left-justified int32 unless a matrix mix or the real-valued path needs doubles.
 * Nothing is kept between calls.
 */
#include "platform/acm/PcmSampleConverter.h"

#include <cmath>
#include <type_traits>

#include "platform/acm/ChannelMixMatrix.h"
#include "platform/acm/PcmSampleTypes.h"

namespace trackfuse {

namespace {

using Params = PcmSampleConverter::Params;
using ChannelMap = PcmSampleConverter::ChannelMap;

// Samples travel as left-justified int32 or as reals (doubles in [-1, 1)).
template <class V> constexpr bool kIsReal = std::is_floating_point_v<V>;

// Integer samples lose their padding bits here, before any mean or mix can pick them up. With 20
// valid bits in a 24-bit container the mask is 0xFFFFF000.
template <class Src> auto LoadSample(const uint8_t* p, const Params& k) {
  if constexpr (Src::kFloat)
    return Src::Load(p);
  else
    return static_cast<int32_t>(Src::Load(p) & k.srcMask);
}

template <class V> double AsReal(V v) {
  if constexpr (kIsReal<V>)
    return v;
  else
    return pcm::IntToReal(v);
}

template <class Src> double LoadReal(const uint8_t* p, const Params& k) {
  return AsReal(LoadSample<Src>(p, k));
}

// The sum needs 64 bits, since two full-scale samples already overflow int32; the mean lies
// between the smallest and largest sample, so it fits again. In the default rounding mode ties go
// to even: a sum of 5 over 2 channels gives 2, a sum of 7 gives 4.
inline int32_t Mean(int64_t sum, unsigned n) {
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(sum) / n));
}
inline double Mean(double sum, unsigned n) { return sum / n; }

// Calls sink(iFrame, iDstChannel, value) for every destination sample of
// nFrames source frames, mapping channels on the way.
template <class Src, class Sink>
void ForEachSample(const uint8_t* pbSrc, size_t nFrames, const Params& k, Sink&& sink) {
  const size_t cbFrame = size_t{Src::kBytes} * k.nSrcChannels;
  for (size_t f = 0; f < nFrames; ++f) {
    const uint8_t* frame = pbSrc + f * cbFrame;
    switch (k.map) {
    case ChannelMap::Same:
      for (unsigned c = 0; c < k.nDstChannels; ++c)
        sink(f, c, LoadSample<Src>(frame + c * Src::kBytes, k));
      break;
    case ChannelMap::Duplicate: {
      const auto v = LoadSample<Src>(frame, k);
      for (unsigned c = 0; c < k.nDstChannels; ++c)
        sink(f, c, v);
      break;
    }
    case ChannelMap::Average: {
      std::conditional_t<Src::kFloat, double, int64_t> sum = 0;
      for (unsigned c = 0; c < k.nSrcChannels; ++c)
        sum += LoadSample<Src>(frame + c * Src::kBytes, k);
      sink(f, 0u, Mean(sum, k.nSrcChannels));
      break;
    }
    case ChannelMap::Matrix:
      for (unsigned o = 0; o < k.nDstChannels; ++o) {
        // Rows lie one after another, so with 6 source channels the weights of destination channel
        // 1 start at index 6.
        const double* w = k.weights.data() + size_t{o} * k.nSrcChannels;
        double sum = 0;
        // Skipping a zero weight also keeps an infinity or NaN in an unused float channel from
        // turning the sum into NaN.
        for (unsigned c = 0; c < k.nSrcChannels; ++c)
          if (w[c] != 0) sum += w[c] * LoadReal<Src>(frame + c * Src::kBytes, k);
        sink(f, o, sum);
      }
      break;
    }
  }
}

template <class Dst> void StoreInt(uint8_t* p, int32_t v, const Params& k) {
  Dst::Store(p, v & k.dstMask);
}
template <class Dst> void StoreReal(uint8_t* p, double v, const Params& k) {
  Dst::Store(p, pcm::QuantizeReal(v, k.nDstValidBits));
}

template <class Src, class Dst>
void ConvertFrames(const uint8_t* pbSrc, uint8_t* pbDst, size_t nFrames, const Params& k) {
  const size_t cbFrame = size_t{Dst::kBytes} * k.nDstChannels;
  ForEachSample<Src>(pbSrc, nFrames, k, [&](size_t f, unsigned c, auto v) {
    uint8_t* p = pbDst + f * cbFrame + c * Dst::kBytes;
    // The type of the value picks the store: integers are truncated by the mask, reals are rounded
    // and clipped.
    if constexpr (kIsReal<decltype(v)>)
      StoreReal<Dst>(p, v, k);
    else
      StoreInt<Dst>(p, v, k);
  });
}

template <class Src>
void FramesToReal(const uint8_t* pbSrc, double* pReal, size_t nFrames, const Params& k) {
  // Writes one real per frame, to match RealChannels(); ForEachSample would repeat it for each
  // destination channel and overrun a buffer sized for mono.
  if (k.map == ChannelMap::Duplicate) {
    const size_t cbFrame = size_t{Src::kBytes} * k.nSrcChannels;
    for (size_t f = 0; f < nFrames; ++f)
      pReal[f] = LoadReal<Src>(pbSrc + f * cbFrame, k);
    return;
  }
  ForEachSample<Src>(pbSrc, nFrames, k, [&](size_t f, unsigned c, auto v) {
    pReal[f * k.nDstChannels + c] = AsReal(v);
  });
}

template <class Dst>
void RealToFrames(const double* pReal, uint8_t* pbDst, size_t nFrames, const Params& k) {
  if (k.map == ChannelMap::Duplicate) {
    const size_t cbFrame = size_t{Dst::kBytes} * k.nDstChannels;
    for (size_t f = 0; f < nFrames; ++f)
      for (unsigned c = 0; c < k.nDstChannels; ++c)
        StoreReal<Dst>(pbDst + f * cbFrame + c * Dst::kBytes, pReal[f], k);
    return;
  }
  const size_t nSamples = nFrames * k.nDstChannels;
  for (size_t i = 0; i < nSamples; ++i)
    StoreReal<Dst>(pbDst + i * Dst::kBytes, pReal[i], k);
}

// Calls fn with a value of the sample type that reads f's container.
template <class Fn> auto WithSampleType(const PcmFormat& f, Fn&& fn) {
  if (f.encoding == PcmEncoding::Float) return f.cbSample == 8 ? fn(pcm::F64{}) : fn(pcm::F32{});
  switch (f.cbSample) {
  case 1:
    return fn(pcm::U8{});
  case 2:
    return fn(pcm::S16{});
  case 3:
    return fn(pcm::S24{});
  default:
    return fn(pcm::S32{});
  }
}

// Keeps the top nValidBits of a left-justified sample.
int32_t TopBitsMask(unsigned nValidBits) {
  // Takes 1 to 32 bits: 16 gives 0xFFFF0000, 32 gives all ones. Zero would shift by the full
  // width, which is undefined.
  return static_cast<int32_t>(~uint32_t{0} << (32 - nValidBits));
}

} // namespace

std::optional<PcmSampleConverter> PcmSampleConverter::Create(const PcmFormat& src,
                                                             const PcmFormat& dst) {
  if (dst.encoding != PcmEncoding::Integer) return std::nullopt;
  Params k;
  k.nSrcChannels = src.nChannels;
  k.nDstChannels = dst.nChannels;
  // Equality is tested first, so mono to mono is Same and not Duplicate.
  if (src.nChannels == dst.nChannels)
    k.map = ChannelMap::Same;
  else if (src.nChannels == 1)
    k.map = ChannelMap::Duplicate;
  else if (dst.nChannels == 1)
    k.map = ChannelMap::Average;
  else {
    k.map = ChannelMap::Matrix;
    k.weights = ChannelMixMatrix::Between({src.nChannels, src.dwChannelMask},
                                          {dst.nChannels, dst.dwChannelMask})
                    .Weights();
  }
  if (src.encoding == PcmEncoding::Integer) k.srcMask = TopBitsMask(src.nValidBits);
  k.dstMask = TopBitsMask(dst.nValidBits);
  k.nDstValidBits = dst.nValidBits;

  // The lambdas are instantiated for float destinations too. Those types have no Store, so only
  // the constexpr branch lets this compile.
  const ConvertFn convert = WithSampleType(src, [&](auto s) {
    return WithSampleType(dst, [&](auto d) -> ConvertFn {
      if constexpr (decltype(d)::kFloat)
        return nullptr; // refused above
      else
        return &ConvertFrames<decltype(s), decltype(d)>;
    });
  });
  const ToRealFn toReal =
      WithSampleType(src, [](auto s) -> ToRealFn { return &FramesToReal<decltype(s)>; });
  const FromRealFn fromReal = WithSampleType(dst, [](auto d) -> FromRealFn {
    if constexpr (decltype(d)::kFloat)
      return nullptr;
    else
      return &RealToFrames<decltype(d)>;
  });
  return PcmSampleConverter(k, convert, toReal, fromReal);
}

} // namespace trackfuse
