/*
 * Lists plain PCM formats from a fixed grid and opens codecs between PCM records. The grid bounds
 * the listing only: Open never consults it, but relies on PcmFormat and the sample converter to
 * accept or refuse a pair. Differing rates then lead to the resampling codec, equal rates to the
 * same-rate one.
 */
#include "platform/acm/PcmDriver.h"

#include <cstring>

#include "platform/wave/AcmFormatName.h"
#include "platform/wave/PcmFormat.h"
#include "platform/acm/PcmResampleCodec.h"
#include "platform/acm/PcmSameRateCodec.h"
#include "platform/acm/PcmSampleConverter.h"

namespace trackfuse {

namespace {

// Formats nests these three lists with the rate outermost, so their order is the enumeration
// order: 9 rates x 2 widths x 2 channel counts give 36 formats, starting with 8000 Hz 8-bit mono,
// then 8-bit stereo.
constexpr uint32_t kListedRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr uint16_t kListedBits[] = {8, 16};
constexpr uint16_t kListedChannels[] = {1, 2};

} // namespace

PcmDriver::PcmDriver() {
  details_.sShortName = "MS-PCM";
  details_.sLongName = "Microsoft PCM Converter";
  details_.sCopyright = "Copyright (C) Trackfuse developers";
  details_.sLicensing = "Rate conversion by libsoxr, channel mixing coefficients by "
                        "libswresample, both under the GNU LGPL 2.1.";
  details_.sFeatures = "Converts uncompressed audio between sample widths (8, 16, 24 and 32-bit "
                       "integer; 32 and 64-bit float input), channel counts (any to any, with "
                       "the standard speaker down- and upmixes) and sample rates.";
  details_.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CONVERTER;
  // The bare structure is the largest record here, matching the size Formats gives each one.
  tags_.push_back({WAVE_FORMAT_PCM, sizeof(WAVEFORMATEX), "PCM"});
}

std::string PcmDriver::FormatName(uint32_t nSamplesPerSec, uint16_t wBitsPerSample,
                                  uint16_t nChannels) {
  return RateBitsAndChannelsName(nSamplesPerSec, wBitsPerSample, nChannels);
}

std::vector<AcmFormatDetails> PcmDriver::Formats(uint32_t dwFormatTag) const {
  std::vector<AcmFormatDetails> formats;
  if (dwFormatTag != WAVE_FORMAT_PCM) return formats;
  for (uint32_t nRate : kListedRates)
    for (uint16_t nBits : kListedBits)
      for (uint16_t nChannels : kListedChannels) {
        const WAVEFORMATEX wfx = PcmRecord(nRate, nBits, nChannels);
        AcmFormatDetails format;
        format.dwFormatTag = WAVE_FORMAT_PCM;
        format.sFormat = FormatName(nRate, nBits, nChannels);
        format.format.resize(sizeof wfx);
        std::memcpy(format.format.data(), &wfx, sizeof wfx);
        formats.push_back(std::move(format));
      }
  return formats;
}

std::unique_ptr<IAcmCodec> PcmDriver::Open(const WAVEFORMATEX& src, const WAVEFORMATEX& dst) const {
  const auto srcFormat = PcmFormat::From(src);
  const auto dstFormat = PcmFormat::From(dst);
  // Null sends the registry's search on to its next driver.
  if (!srcFormat || !dstFormat) return nullptr;
  const auto samples = PcmSampleConverter::Create(*srcFormat, *dstFormat);
  if (!samples) return nullptr;
  // Rate is checked before layout, so 44100 to 48000 Hz resamples even when the samples are
  // otherwise alike.
  if (srcFormat->nSamplesPerSec != dstFormat->nSamplesPerSec)
    return PcmResampleCodec::Create(*srcFormat, *dstFormat, *samples);
  // Alike in rate and layout, the samples need no conversion, so the codec gets no converter.
  if (srcFormat->SameLayout(*dstFormat))
    return std::make_unique<PcmSameRateCodec>(*srcFormat, *dstFormat, std::nullopt);
  return std::make_unique<PcmSameRateCodec>(*srcFormat, *dstFormat, samples);
}

} // namespace trackfuse
