/*
 * Fills in what the shared ADPCM base leaves open for the IMA family: its tag, name and extra-byte
 * count at construction, then its records and samples per block, both forwarded to the format
 * record helpers.
 */
#include "platform/acm/ffmpeg/ImaAdpcmDescriptor.h"

#include "platform/wave/CodedFormatRecord.h"
#include "platform/acm/ffmpeg/CodedDriverText.h"

namespace trackfuse {

ImaAdpcmDescriptor::ImaAdpcmDescriptor()
    : AdpcmDescriptor(WAVE_FORMAT_IMA_ADPCM, "IMA ADPCM", kImaAdpcmExtraBytes) {}

AcmDriverDetails ImaAdpcmDescriptor::Details() const {
  return CodedDriverDetails("IMA ADPCM", "IMA ADPCM CODEC", kLibavcodecLicensing,
                            "Compresses and decompresses IMA ADPCM audio: 4 bits a sample, mono or "
                            "stereo, in blocks of the classic sizes or any power of two up to 8192 "
                            "bytes.");
}

std::vector<uint8_t> ImaAdpcmDescriptor::Record(uint32_t nSamplesPerSec, uint16_t nChannels,
                                                uint16_t nBlockAlign) const {
  // The block size is passed on as given, with no check here that it is one the encoder accepts.
  return ImaAdpcmRecord(nSamplesPerSec, nChannels, nBlockAlign);
}

uint32_t ImaAdpcmDescriptor::SamplesPerBlock(uint32_t nBlockAlign, uint16_t nChannels) const {
  return ImaAdpcmSamplesPerBlock(nBlockAlign, nChannels);
}

} // namespace trackfuse
