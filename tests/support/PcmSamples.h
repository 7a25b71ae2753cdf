#pragma once
// Runs of 16-bit PCM for the suites: test signals, the samples of a byte
// run, and how alike two signals are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace trackfuse::test {

// Interleaved 16-bit stereo or mono samples: a sine of hz per channel
// (channel c at hz * (c + 1)), amplitude 0.5.
Bytes SinePcm16(uint32_t nSampleRate, uint16_t nChannels, uint32_t nFrames, double hz = 440.0);

// Interleaved 16-bit white noise, the same for the same seed: input that
// keeps a lossy encoder busy (amplitude 0.5).
Bytes NoisePcm16(uint16_t nChannels, uint32_t nFrames, uint32_t nSeed = 1);

// A sample rate and channel count for the suites that run an encoder at
// every common rate, mono and stereo (8 to 48 kHz).
struct PcmLayout {
  uint32_t rate;
  uint16_t channels;
};
std::vector<PcmLayout> CommonRatesMonoAndStereo();
// "44100Stereo": a test name for the layout.
std::string NameOf(const PcmLayout& layout);

// Interleaved little-endian 16-bit samples, and back.
std::vector<int16_t> Samples16(const Bytes& bytes);
Bytes Pcm16Bytes(const std::vector<int16_t>& samples);
// Normalised correlation of two signals over their common length, leaving
// out the first and last twentieth (resampler edges).
double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b);
// The largest difference between two runs of 16-bit samples over their
// common length.
int MaxDifference16(const Bytes& a, const Bytes& b);

// Correlation (as above) of b shifted by the lag in 0..nMaxLag frames that
// matches a best: for decoders that keep a codec's delay in front.
double BestLagCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                          size_t nMaxLag);
// The lag in 0..nMaxLag samples that BestLagCorrelation finds, with its correlation.
struct LagMatch {
  size_t lag;
  double correlation;
};
LagMatch BestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t nMaxLag);

} // namespace trackfuse::test
