#include "platform/acm/ChannelMixMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "platform/common/SharedLibrary.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/macros.h>
#include <libswresample/swresample.h>
#include <libswresample/version_major.h>
}

namespace trackfuse {

namespace {

// libswresample (and libavutil under it) is bound by the first mix between
// speaker layouts: other joins never map FFmpeg. The headers give the
// exports' types only.
class SwresampleMix {
public:
  static const SwresampleMix* Bound() {
    static const SwresampleMix mix;
    return mix.buildMatrix ? &mix : nullptr;
  }

  decltype(&::av_channel_layout_from_mask) fromMask = nullptr;
  decltype(&::av_channel_layout_default) defaultLayout = nullptr;
  decltype(&::av_channel_layout_uninit) uninit = nullptr;
  decltype(&::swr_build_matrix2) buildMatrix = nullptr;

private:
  SwresampleMix() {
    void* library =
        OpenSharedLibrary("libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR));
    if (!library) return;
    // Looked up through the library's own dependencies: libavutil.
    fromMask = ResolveExport<decltype(fromMask)>(library, "av_channel_layout_from_mask");
    defaultLayout = ResolveExport<decltype(defaultLayout)>(library, "av_channel_layout_default");
    uninit = ResolveExport<decltype(uninit)>(library, "av_channel_layout_uninit");
    if (fromMask && defaultLayout && uninit)
      buildMatrix = ResolveExport<decltype(buildMatrix)>(library, "swr_build_matrix2");
  }
};

// The speaker bits a format record's mask shares with FFmpeg's channel
// masks (front left up to top back right); higher ones have no name there.
constexpr uint32_t kNamedSpeakers = 0x3FFFF;

// FFmpeg's defaults for a downmix: centre and surrounds at -3 dB, no LFE.
constexpr double kCentreMixLevel = M_SQRT1_2;
constexpr double kSurroundMixLevel = M_SQRT1_2;
constexpr double kLfeMixLevel = 0;
// Normalise so that a full-scale input cannot clip any output.
constexpr double kMaxRowSum = 1.0;
constexpr double kVolume = 1.0;
// swr_build_matrix2 scales a block of 64 rows of 64 at the stride it is
// given (its own channel limit), whatever the layouts hold.
constexpr size_t kSwrMatrixSide = 64;

struct LayoutDeleter {
  const SwresampleMix* swr;
  void operator()(AVChannelLayout* layout) const {
    swr->uninit(layout);
    delete layout;
  }
};
using LayoutPtr = std::unique_ptr<AVChannelLayout, LayoutDeleter>;

LayoutPtr ToFfmpegLayout(const SwresampleMix& swr, const ChannelMixMatrix::Layout& layout) {
  LayoutPtr out(new AVChannelLayout{}, LayoutDeleter{&swr});
  const uint32_t dwMask = layout.dwChannelMask & kNamedSpeakers;
  if (dwMask != 0 && std::popcount(dwMask) == layout.nChannels &&
      swr.fromMask(out.get(), dwMask) == 0)
    return out;
  swr.defaultLayout(out.get(), layout.nChannels);
  return out;
}

// libswresample refuses layouts it cannot place (no front speaker, a left
// without its right, counts without a usual layout) and says so in its log;
// asked only about layouts it can place, it stays quiet.
bool Placeable(const AVChannelLayout& layout) {
  if (layout.order != AV_CHANNEL_ORDER_NATIVE) return false;
  const uint64_t mask = layout.u.mask;
  auto paired = [mask](uint64_t left, uint64_t right) {
    return ((mask & left) != 0) == ((mask & right) != 0);
  };
  return (mask & AV_CH_LAYOUT_SURROUND) != 0 && paired(AV_CH_FRONT_LEFT, AV_CH_FRONT_RIGHT) &&
         paired(AV_CH_SIDE_LEFT, AV_CH_SIDE_RIGHT) && paired(AV_CH_BACK_LEFT, AV_CH_BACK_RIGHT) &&
         paired(AV_CH_FRONT_LEFT_OF_CENTER, AV_CH_FRONT_RIGHT_OF_CENTER);
}

// False without libswresample too: the channels are then folded.
bool SpeakerMix(const ChannelMixMatrix::Layout& src, const ChannelMixMatrix::Layout& dst,
                std::vector<double>& weights) {
  if (src.nChannels > kSwrMatrixSide || dst.nChannels > kSwrMatrixSide) return false;
  const SwresampleMix* swr = SwresampleMix::Bound();
  if (!swr) return false;
  const LayoutPtr in = ToFfmpegLayout(*swr, src), out = ToFfmpegLayout(*swr, dst);
  if (!Placeable(*in) || !Placeable(*out)) return false;
  std::vector<double> block(kSwrMatrixSide * kSwrMatrixSide, 0.0);
  if (swr->buildMatrix(in.get(), out.get(), kCentreMixLevel, kSurroundMixLevel, kLfeMixLevel,
                       kMaxRowSum, kVolume, block.data(), kSwrMatrixSide, AV_MATRIX_ENCODING_NONE,
                       nullptr) != 0)
    return false;
  weights.assign(size_t{src.nChannels} * dst.nChannels, 0.0);
  for (size_t o = 0; o < dst.nChannels; ++o)
    std::copy_n(block.begin() + static_cast<ptrdiff_t>(o * kSwrMatrixSide), src.nChannels,
                weights.begin() + static_cast<ptrdiff_t>(o * src.nChannels));
  return true;
}

// For channels without known speakers: source channel i feeds destination
// channel i modulo the destination count, and a destination beyond the
// source count repeats source channel i modulo the source count; rows are
// then scaled down as the speaker mix is. One to many and many to one come
// out as copy and mean.
std::vector<double> FoldMix(uint16_t nSrc, uint16_t nDst) {
  std::vector<double> weights(size_t{nSrc} * nDst, 0.0);
  for (unsigned o = 0; o < nDst; ++o)
    for (unsigned i = 0; i < nSrc; ++i)
      if (nSrc >= nDst ? i % nDst == o : o % nSrc == i) weights[size_t{o} * nSrc + i] = 1.0;
  double maxRowSum = 0;
  for (unsigned o = 0; o < nDst; ++o) {
    const auto row = weights.begin() + static_cast<ptrdiff_t>(size_t{o} * nSrc);
    double sum = 0;
    std::for_each(row, row + nSrc, [&](double w) { sum += std::fabs(w); });
    maxRowSum = std::max(maxRowSum, sum);
  }
  if (maxRowSum > kMaxRowSum)
    for (double& w : weights)
      w /= maxRowSum;
  return weights;
}

} // namespace

ChannelMixMatrix ChannelMixMatrix::Between(const Layout& src, const Layout& dst) {
  std::vector<double> weights;
  if (!SpeakerMix(src, dst, weights)) weights = FoldMix(src.nChannels, dst.nChannels);
  return ChannelMixMatrix(src.nChannels, dst.nChannels, std::move(weights));
}

} // namespace trackfuse
