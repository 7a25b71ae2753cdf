/*
 * Fills in what the AdpcmDescriptor base leaves open for Microsoft ADPCM: the constructor hands it
 * the tag, name and extra size, and the overrides forward record building and block arithmetic to
 * shared helpers.
 */
#include "platform/acm/ffmpeg/MsAdpcmDescriptor.h"

#include "platform/wave/CodedFormatRecord.h"
#include "platform/acm/ffmpeg/CodedDriverText.h"

namespace trackfuse {

MsAdpcmDescriptor::MsAdpcmDescriptor()
    : AdpcmDescriptor(WAVE_FORMAT_ADPCM, "Microsoft ADPCM", kMsAdpcmExtraBytes) {}

AcmDriverDetails MsAdpcmDescriptor::Details() const {
  return CodedDriverDetails(
      "MS-ADPCM", "Microsoft ADPCM CODEC", kLibavcodecLicensing,
      "Compresses and decompresses Microsoft ADPCM audio: 4 bits a sample, mono "
      "or stereo, with the seven standard predictors.");
}

std::vector<uint8_t> MsAdpcmDescriptor::Record(uint32_t nSamplesPerSec, uint16_t nChannels,
                                               uint16_t nBlockAlign) const {
  return MsAdpcmRecord(nSamplesPerSec, nChannels, nBlockAlign);
}

uint32_t MsAdpcmDescriptor::SamplesPerBlock(uint32_t nBlockAlign, uint16_t nChannels) const {
  return MsAdpcmSamplesPerBlock(nBlockAlign, nChannels);
}

bool MsAdpcmDescriptor::ExtraBytesValid(const WAVEFORMATEX& wfx) const {
  if (ExtraField16(wfx, 2) != kMsAdpcmCoefficients) return false;
  // Each pair takes four extra bytes from offset 4, after the samples per block and the pair
  // count; the seventh sits at 28 and 30 and ends the 32 bytes. The cast lets negative
  // coefficients compare equal.
  for (int i = 0; i < kMsAdpcmCoefficients; ++i)
    if (static_cast<int16_t>(ExtraField16(wfx, 4 + 4 * i)) != kMsAdpcmCoefficient[i][0] ||
        static_cast<int16_t>(ExtraField16(wfx, 6 + 4 * i)) != kMsAdpcmCoefficient[i][1])
      return false;
  return true;
}

} // namespace trackfuse
