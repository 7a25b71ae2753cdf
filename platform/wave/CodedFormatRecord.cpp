/*
 * Builds the byte records that describe IMA ADPCM, Microsoft ADPCM, G.711, GSM 6.10 and MP3 audio,
 * and reads fields back from such records. Each builder lets Record lay down the common 18 bytes,
 * then writes the codec's own fields behind them at kWaveFormatExSize. The ADPCM builders work out
 * the samples per block first, because both the byte rate and the first extra field depend on it.
 * ListedFormat takes over a finished record, while the field readers rely on a cbSize the caller
 * has checked.
 */
#include "platform/wave/CodedFormatRecord.h"

#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

// The 18 bytes of WAVEFORMATEX, then cbSize zeroed extra bytes.
std::vector<uint8_t> Record(uint16_t wFormatTag, uint32_t nSamplesPerSec, uint16_t nChannels,
                            uint32_t nAvgBytesPerSec, uint16_t nBlockAlign, uint16_t wBitsPerSample,
                            uint16_t cbSize) {
  std::vector<uint8_t> bytes(kWaveFormatExSize + cbSize, 0);
  uint8_t* p = bytes.data();
  endian::PutLE16(p + 0, wFormatTag);
  endian::PutLE16(p + 2, nChannels);
  endian::PutLE32(p + 4, nSamplesPerSec);
  endian::PutLE32(p + 8, nAvgBytesPerSec);
  endian::PutLE16(p + 12, nBlockAlign);
  endian::PutLE16(p + 14, wBitsPerSample);
  endian::PutLE16(p + 16, cbSize);
  return bytes;
}

// The product is taken in 64 bits because a high rate times a large block can pass 32. For 44100
// Hz, 2048-byte blocks and 2041 samples, 90316800 / 2041 rounds to 44251. A block that holds no
// samples gives 0 instead of a division by zero.
uint32_t BlockBytesPerSecond(uint32_t nSamplesPerSec, uint16_t nBlockAlign,
                             uint32_t nSamplesPerBlock) {
  // Rounded, as sox writes it.
  return nSamplesPerBlock ? static_cast<uint32_t>(
                                (uint64_t{nSamplesPerSec} * nBlockAlign + nSamplesPerBlock / 2) /
                                nSamplesPerBlock)
                          : 0;
}

} // namespace

// The rate limits are inclusive: 22050 Hz stereo gets 512 * 2 = 1024 bytes.
uint16_t ClassicAdpcmBlockAlign(uint32_t nSamplesPerSec, uint16_t nChannels) {
  const uint16_t cbPerChannel = nSamplesPerSec <= 11025   ? 256
                                : nSamplesPerSec <= 22050 ? 512
                                                          : 1024;
  return static_cast<uint16_t>(cbPerChannel * nChannels);
}

uint32_t ImaAdpcmSamplesPerBlock(uint32_t nBlockAlign, uint16_t nChannels) {
  // A 4-byte header per channel, then groups of 4 bytes (8 samples) per channel.
  const uint32_t cbHeader = 4u * nChannels;
  // The channel test comes first because the remainder would otherwise divide by zero, and the
  // size test keeps the unsigned subtraction from wrapping. cbHeader serves as the group size too,
  // since both are 4 bytes per channel.
  if (nChannels == 0 || nBlockAlign < cbHeader || (nBlockAlign - cbHeader) % cbHeader) return 0;
  // The 1 is the sample held in the header: 256 bytes mono give 252 * 8 / 4 + 1 = 505.
  return (nBlockAlign - cbHeader) * 8 / (4u * nChannels) + 1;
}

uint32_t MsAdpcmSamplesPerBlock(uint32_t nBlockAlign, uint16_t nChannels) {
  // A 7-byte header per channel holds two samples; then two samples a byte.
  const uint32_t cbHeader = 7u * nChannels;
  if (nChannels == 0 || nBlockAlign < cbHeader) return 0;
  // 256 bytes mono give 249 * 8 / 4 + 2 = 500. Unlike the IMA count, a remainder is dropped by the
  // division, not refused.
  return (nBlockAlign - cbHeader) * 8 / (4u * nChannels) + 2;
}

std::vector<uint8_t> ImaAdpcmRecord(uint32_t nSamplesPerSec, uint16_t nChannels,
                                    uint16_t nBlockAlign) {
  // A block size that does not fit yields 0 here, and the record is still built, with a byte rate
  // and sample count of 0.
  const uint32_t nSamples = ImaAdpcmSamplesPerBlock(nBlockAlign, nChannels);
  auto bytes = Record(WAVE_FORMAT_IMA_ADPCM, nSamplesPerSec, nChannels,
                      BlockBytesPerSecond(nSamplesPerSec, nBlockAlign, nSamples), nBlockAlign, 4,
                      kImaAdpcmExtraBytes);
  endian::PutLE16(bytes.data() + kWaveFormatExSize, static_cast<uint16_t>(nSamples));
  return bytes;
}

std::vector<uint8_t> MsAdpcmRecord(uint32_t nSamplesPerSec, uint16_t nChannels,
                                   uint16_t nBlockAlign) {
  const uint32_t nSamples = MsAdpcmSamplesPerBlock(nBlockAlign, nChannels);
  auto bytes = Record(WAVE_FORMAT_ADPCM, nSamplesPerSec, nChannels,
                      BlockBytesPerSecond(nSamplesPerSec, nBlockAlign, nSamples), nBlockAlign, 4,
                      kMsAdpcmExtraBytes);
  uint8_t* extra = bytes.data() + kWaveFormatExSize;
  endian::PutLE16(extra, static_cast<uint16_t>(nSamples));
  endian::PutLE16(extra + 2, kMsAdpcmCoefficients);
  // Each pair takes 4 bytes, so pair 1 (512, -256) lands at extra bytes 8 and 10, and the seventh
  // ends at 32, which is kMsAdpcmExtraBytes. The cast keeps the two's complement bits of negative
  // values.
  for (int i = 0; i < kMsAdpcmCoefficients; ++i) {
    endian::PutLE16(extra + 4 + 4 * i, static_cast<uint16_t>(kMsAdpcmCoefficient[i][0]));
    endian::PutLE16(extra + 6 + 4 * i, static_cast<uint16_t>(kMsAdpcmCoefficient[i][1]));
  }
  return bytes;
}

std::vector<uint8_t> G711Record(uint16_t wFormatTag, uint32_t nSamplesPerSec, uint16_t nChannels) {
  // One byte per sample makes the block align equal the channel count: 8000 Hz stereo gives 16000
  // bytes a second.
  return Record(wFormatTag, nSamplesPerSec, nChannels, nSamplesPerSec * nChannels, nChannels, 8, 0);
}

std::vector<uint8_t> Gsm610Record(uint32_t nSamplesPerSec) {
  // Rounded to nearest like BlockBytesPerSecond: 8000 Hz gives 520000 / 320 = 1625.
  const auto nAvg = static_cast<uint32_t>(
      (uint64_t{nSamplesPerSec} * kGsm610BlockAlign + kGsm610SamplesPerBlock / 2) /
      kGsm610SamplesPerBlock);
  auto bytes =
      Record(WAVE_FORMAT_GSM610, nSamplesPerSec, 1, nAvg, kGsm610BlockAlign, 0, kGsm610ExtraBytes);
  endian::PutLE16(bytes.data() + kWaveFormatExSize, kGsm610SamplesPerBlock);
  return bytes;
}

std::vector<uint8_t> MpegLayer3Record(uint32_t nSamplesPerSec, uint16_t nChannels,
                                      uint32_t nKbitPerSec) {
  // ffmpeg puts the samples of one frame in the block align: 1152 for
  // MPEG-1 rates, 576 below 32 kHz.
  const uint16_t nFrameSamples = nSamplesPerSec >= 32000 ? 1152 : 576;
  // 128 kbit/s becomes 16000 bytes a second. The bits per sample stay 0, as for GSM.
  auto bytes = Record(WAVE_FORMAT_MPEGLAYER3, nSamplesPerSec, nChannels, nKbitPerSec * 1000 / 8,
                      nFrameSamples, 0, kMpegLayer3ExtraBytes);
  uint8_t* extra = bytes.data() + kWaveFormatExSize;
  // The fields are packed without gaps, so the 32-bit flags sit at offset 2 and the last field
  // ends at kMpegLayer3ExtraBytes.
  endian::PutLE16(extra, kMpegLayer3Id);
  endian::PutLE32(extra + 2, kMpegLayer3PaddingOff);
  endian::PutLE16(extra + 6, kMpegLayer3BlockSize);
  endian::PutLE16(extra + 8, 1); // nFramesPerBlock
  endian::PutLE16(extra + 10, kMpegLayer3CodecDelay);
  return bytes;
}

uint16_t ExtraField16(const WAVEFORMATEX& wfx, size_t offset) {
  return endian::GetLE16(ExtraBytes(wfx) + offset);
}

// The offset counts from the first extra byte, so cbSize must be at least offset + 4.
uint32_t ExtraField32(const WAVEFORMATEX& wfx, size_t offset) {
  return endian::GetLE32(ExtraBytes(wfx) + offset);
}

AcmFormatDetails ListedFormat(std::vector<uint8_t> record, std::string sName) {
  AcmFormatDetails format;
  // The tag has to be read before the record is moved away below.
  format.dwFormatTag = endian::GetLE16(record.data());
  format.sFormat = std::move(sName);
  format.format = std::move(record);
  return format;
}

// Sets only an upper limit on cbSize: a record with no extra bytes passes, so the minimum a field
// needs must be checked separately.
bool PlausibleCodedRecord(const WAVEFORMATEX& wfx, uint16_t nMaxChannels, uint16_t cbMaxExtra) {
  return SaneRateAndChannels(wfx) && wfx.nChannels <= nMaxChannels && wfx.nBlockAlign > 0 &&
         wfx.cbSize <= cbMaxExtra;
}

} // namespace trackfuse
