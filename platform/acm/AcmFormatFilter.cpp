#include "platform/acm/AcmFormatFilter.h"

#include "platform/acm/PcmFormat.h"
#include "platform/acm/acmEnum.h"

namespace trackfuse {

namespace {

// The 16-bit PCM a codec decodes to and encodes from at a format's own rate
// and channel count.
WAVEFORMATEX Pcm16Like(const WAVEFORMATEX& format) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = format.nChannels;
  wfx.nSamplesPerSec = format.nSamplesPerSec;
  wfx.nBlockAlign = static_cast<uint16_t>(2 * format.nChannels);
  wfx.nAvgBytesPerSec = format.nSamplesPerSec * wfx.nBlockAlign;
  wfx.wBitsPerSample = 16;
  return wfx;
}

} // namespace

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
  if ((fdwEnum_ & ACM_FORMATENUMF_HARDWARE) && !PcmFormat::From(format)) return false;
  if ((fdwEnum_ & ACM_FORMATENUMF_SUGGEST) && (format.nSamplesPerSec != template_.nSamplesPerSec ||
                                               format.nChannels != template_.nChannels))
    return false;
  // The costly questions last, for the formats left.
  if ((fdwEnum_ & ACM_FORMATENUMF_INPUT) && !driver_.Converts(format, Pcm16Like(format)))
    return false;
  if ((fdwEnum_ & ACM_FORMATENUMF_OUTPUT) && !driver_.Converts(Pcm16Like(format), format))
    return false;
  if ((fdwEnum_ & (ACM_FORMATENUMF_CONVERT | ACM_FORMATENUMF_SUGGEST)) &&
      !registry_.Converts(template_, format))
    return false;
  return true;
}

} // namespace trackfuse
