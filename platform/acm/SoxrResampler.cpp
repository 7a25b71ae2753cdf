/*
 * Wraps one libsoxr stream: Create sets it up for interleaved doubles in and out, Process feeds
 * it, and Drain ends the signal and empties it. After Drain, Clear has to come before the next
 * signal's Process calls. Lengths are in frames, not single samples.
 */
#include "platform/acm/SoxrResampler.h"

namespace trackfuse {

std::unique_ptr<SoxrResampler> SoxrResampler::Create(double srcRate, double dstRate,
                                                     unsigned nChannels,
                                                     unsigned long qualityRecipe) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(qualityRecipe, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_t soxr = soxr_create(srcRate, dstRate, nChannels, &error, &io, &quality, &runtime);
  if (error) {
    soxr_delete(soxr);
    return nullptr;
  }
  return std::unique_ptr<SoxrResampler>(new SoxrResampler(soxr));
}

bool SoxrResampler::Process(const double* pIn, size_t nIn, double* pOut, size_t nOutCapacity,
                            Step& step) {
  step = {};
  // soxr takes a null input as the end of the signal; an empty one is not.
  static const double kNothing = 0;
  // A null pIn is swapped for a valid address with length zero, so the stream stays open and can
  // still hand out frames it holds.
  return soxr_process(soxr_.get(), pIn ? pIn : &kNothing, pIn ? nIn : 0, &step.nFramesUsed, pOut,
                      nOutCapacity, &step.nFramesProduced) == nullptr;
}

bool SoxrResampler::Drain(double* pOut, size_t nOutCapacity, size_t& nFramesProduced) {
  nFramesProduced = 0;
  return soxr_process(soxr_.get(), nullptr, 0, nullptr, pOut, nOutCapacity, &nFramesProduced) ==
         nullptr;
}

void SoxrResampler::Clear() { soxr_clear(soxr_.get()); }

} // namespace trackfuse
