/*
 * Decides whether one format passes an enumeration's flags: each flag tested here adds a
 * condition, and the first one unmet rejects the format. Field comparisons run before the
 * conversion queries, which may have to open codecs.
 */
#include "platform/acm/AcmFormatFilter.h"

#include "platform/wave/PcmFormat.h"
#include "platform/acm/acmEnum.h"

namespace trackfuse {

bool AcmFormatFilter::FieldsMatch(const WAVEFORMATEX& format) const {
  if ((fdwEnum_ & ACM_FORMATENUMF_WFORMATTAG) && format.wFormatTag != template_.wFormatTag)
    return false;
  if ((fdwEnum_ & ACM_FORMATENUMF_NCHANNELS) && format.nChannels != template_.nChannels)
    return false;
  if ((fdwEnum_ & ACM_FORMATENUMF_NSAMPLESPERSEC) &&
      format.nSamplesPerSec != template_.nSamplesPerSec)
    return false;
  if ((fdwEnum_ & ACM_FORMATENUMF_WBITSPERSAMPLE) &&
      format.wBitsPerSample != template_.wBitsPerSample)
    return false;
  return true;
}

bool AcmFormatFilter::Admits(const WAVEFORMATEX& format) const {
  if (!FieldsMatch(format)) return false;
  // Depends on the format alone: the template plays no part.
  if ((fdwEnum_ & ACM_FORMATENUMF_HARDWARE) && !PcmFormat::From(format)) return false;
  // Width and tag stay free: a 44100 Hz stereo template rules out 48000 Hz stereo, but not 44100
  // Hz stereo at another width.
  if ((fdwEnum_ & ACM_FORMATENUMF_SUGGEST) && (format.nSamplesPerSec != template_.nSamplesPerSec ||
                                               format.nChannels != template_.nChannels))
    return false;
  // The costly questions last, for the formats left. Codecs decode to and
  // encode from 16-bit PCM at the format's own rate and channel count.
  const WAVEFORMATEX pcm16 = PcmRecord(format.nSamplesPerSec, 16, format.nChannels);
  if ((fdwEnum_ & ACM_FORMATENUMF_INPUT) && !driver_.Converts(format, pcm16)) return false;
  if ((fdwEnum_ & ACM_FORMATENUMF_OUTPUT) && !driver_.Converts(pcm16, format)) return false;
  // Asks the registry, not just this driver, so two-step conversions count as well.
  if ((fdwEnum_ & (ACM_FORMATENUMF_CONVERT | ACM_FORMATENUMF_SUGGEST)) &&
      !registry_.Converts(template_, format))
    return false;
  return true;
}

} // namespace trackfuse
