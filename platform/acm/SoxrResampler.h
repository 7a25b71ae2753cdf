#pragma once
// A libsoxr stream resampler over interleaved doubles, owned.

#include <cstddef>
#include <memory>

#include <soxr.h>

namespace trackfuse {

class SoxrResampler {
public:
  // Null when libsoxr refuses the rates or channel count.
  static std::unique_ptr<SoxrResampler> Create(double srcRate, double dstRate, unsigned nChannels,
                                               unsigned long qualityRecipe);

  struct Step {
    size_t nFramesUsed = 0;
    size_t nFramesProduced = 0;
  };
  // Feeds up to nIn frames and takes out up to nOutCapacity. Input is taken
  // only as far as the output room allows; output that does not fit stays
  // inside for the next call. False on a resampler error.
  bool Process(const double* pIn, size_t nIn, double* pOut, size_t nOutCapacity, Step& step);
  // Ends the signal and takes out up to nOutCapacity frames of what is left;
  // call again until it produces nothing.
  bool Drain(double* pOut, size_t nOutCapacity, size_t& nFramesProduced);
  // Ready for a new signal, same rates.
  void Clear();

private:
  struct Deleter {
    void operator()(soxr_t soxr) const { soxr_delete(soxr); }
  };
  explicit SoxrResampler(soxr_t soxr) : soxr_(soxr) {}

  std::unique_ptr<soxr, Deleter> soxr_;
};

} // namespace trackfuse
