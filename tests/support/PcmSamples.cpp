/*
 * Makes 16-bit test signals, converts between bytes and samples, and measures how alike two runs
 * are. Comparisons cover only the common length, so a difference in length has to be checked
 * separately. CorrelationOf does the measuring: Correlation calls it once, and BestLag calls it
 * for each lag on the rest of b. All samples are treated as one flat run, so channels of
 * interleaved input are not told apart.
 */
#include "tests/support/PcmSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <span>

#include "platform/common/Endian.h"

namespace trackfuse::test {

Bytes SinePcm16(uint32_t nSampleRate, uint16_t nChannels, uint32_t nFrames, double hz) {
  Bytes out;
  out.reserve(size_t{nFrames} * nChannels * 2);
  for (uint32_t i = 0; i < nFrames; ++i)
    for (uint16_t c = 0; c < nChannels; ++c) {
      // Channel 0 runs at hz and channel 1 at twice that, which makes the channels
      // distinguishable. Half amplitude keeps the values within about 16384 either way.
      double v = 0.5 * std::sin(2 * M_PI * hz * (c + 1) * i / nSampleRate);
      AppendLE16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767))));
    }
  return out;
}

Bytes NoisePcm16(uint16_t nChannels, uint32_t nFrames, uint32_t nSeed) {
  std::mt19937 generator(nSeed);
  std::uniform_int_distribution<int> sample(-16384, 16383);
  Bytes out;
  // Widening nFrames first makes the product a size_t, so a long run does not wrap at 32 bits.
  out.reserve(size_t{nFrames} * nChannels * 2);
  for (size_t i = 0; i < size_t{nFrames} * nChannels; ++i)
    AppendLE16(out, static_cast<uint16_t>(static_cast<int16_t>(sample(generator))));
  return out;
}

std::vector<PcmLayout> CommonRatesMonoAndStereo() {
  std::vector<PcmLayout> layouts;
  for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u})
    for (uint16_t channels : {uint16_t{1}, uint16_t{2}})
      layouts.push_back({rate, channels});
  return layouts;
}

std::string NameOf(const PcmLayout& layout) {
  // Every count other than 1 is named Stereo, which suits the layouts listed above.
  return std::to_string(layout.rate) + (layout.channels == 1 ? "Mono" : "Stereo");
}

std::vector<int16_t> Samples16(const Bytes& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(endian::GetLE16(&bytes[2 * i]));
  return samples;
}

Bytes Pcm16Bytes(const std::vector<int16_t>& samples) {
  Bytes bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t v : samples)
    AppendLE16(bytes, static_cast<uint16_t>(v));
  return bytes;
}

int MaxDifference16(const Bytes& a, const Bytes& b) {
  // The subtraction is done in int, so even -32768 against 32767 gives 65535 without overflow. If
  // either run is empty the result is 0.
  const auto x = Samples16(a), y = Samples16(b);
  int worst = 0;
  for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    worst = std::max(worst, std::abs(x[i] - y[i]));
  return worst;
}

namespace {
double CorrelationOf(std::span<const int16_t> a, std::span<const int16_t> b) {
  const size_t n = std::min(a.size(), b.size());
  double ab = 0, aa = 0, bb = 0;
  // For 1000 samples this covers 50 to 949; below 20 the division gives 0 and nothing is left out.
  for (size_t i = n / 20; i < n - n / 20; ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  // A silent or empty signal gives 0 instead of a division by zero. Scaling cancels out, so a
  // quieter copy still scores 1.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}
} // namespace

double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  return CorrelationOf(a, b);
}

LagMatch BestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t nMaxLag) {
  // Starting at -1 lets a real match replace it; when b is empty the loop does not run and this
  // value is returned.
  LagMatch best{0, -1};
  const std::span<const int16_t> whole(b);
  for (size_t lag = 0; lag <= nMaxLag && lag < b.size(); ++lag) {
    const double c = CorrelationOf(a, whole.subspan(lag));
    // Strictly greater, so among equal matches the smallest lag wins.
    if (c > best.correlation) best = {lag, c};
  }
  return best;
}

double BestLagCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                          size_t nMaxLag) {
  return BestLag(a, b, nMaxLag).correlation;
}

} // namespace trackfuse::test
