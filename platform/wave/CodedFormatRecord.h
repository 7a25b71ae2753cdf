#pragma once
// Format records of the coded WAV formats, laid out as WAV files of these
// codecs carry them (the layouts sox and ffmpeg write), and the fields read
// back from their extra bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/acm/AcmDriver.h"
#include "platform/acm/mmreg.h"

namespace trackfuse {

// The rates the ADPCM and G.711 formats are listed at.
inline constexpr uint32_t kCodedListedRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
inline constexpr uint16_t kCodedListedChannels[] = {1, 2};

// The classic ACM block size of the ADPCM codecs: 256 bytes per channel up
// to 11.025 kHz, 512 up to 22.05 kHz, 1024 above.
uint16_t ClassicAdpcmBlockAlign(uint32_t nSamplesPerSec, uint16_t nChannels);
// Samples per channel in one block; 0 when the block cannot hold the
// header and whole sample groups.
uint32_t ImaAdpcmSamplesPerBlock(uint32_t nBlockAlign, uint16_t nChannels);
uint32_t MsAdpcmSamplesPerBlock(uint32_t nBlockAlign, uint16_t nChannels);

// The seven predictor coefficient pairs every Microsoft ADPCM record lists.
inline constexpr int kMsAdpcmCoefficients = 7;
inline constexpr int16_t kMsAdpcmCoefficient[kMsAdpcmCoefficients][2] = {
    {256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

// Extra bytes of each record (after the 18 of WAVEFORMATEX).
inline constexpr uint16_t kImaAdpcmExtraBytes = 2;    // wSamplesPerBlock
inline constexpr uint16_t kMsAdpcmExtraBytes = 32;    // wSamplesPerBlock, wNumCoef, coefficients
inline constexpr uint16_t kGsm610ExtraBytes = 2;      // wSamplesPerBlock
inline constexpr uint16_t kMpegLayer3ExtraBytes = 12; // MPEGLAYER3WAVEFORMAT's fields

inline constexpr uint16_t kGsm610BlockAlign = 65;
inline constexpr uint16_t kGsm610SamplesPerBlock = 320;

// MPEGLAYER3WAVEFORMAT's fields as ffmpeg writes them.
inline constexpr uint16_t kMpegLayer3Id = 1;         // MPEGLAYER3_ID_MPEG
inline constexpr uint32_t kMpegLayer3PaddingOff = 2; // MPEGLAYER3_FLAG_PADDING_OFF
inline constexpr uint16_t kMpegLayer3BlockSize = 1152;
inline constexpr uint16_t kMpegLayer3CodecDelay = 1393;

std::vector<uint8_t> ImaAdpcmRecord(uint32_t nSamplesPerSec, uint16_t nChannels,
                                    uint16_t nBlockAlign);
std::vector<uint8_t> MsAdpcmRecord(uint32_t nSamplesPerSec, uint16_t nChannels,
                                   uint16_t nBlockAlign);
// WAVE_FORMAT_ALAW or WAVE_FORMAT_MULAW.
std::vector<uint8_t> G711Record(uint16_t wFormatTag, uint32_t nSamplesPerSec, uint16_t nChannels);
std::vector<uint8_t> Gsm610Record(uint32_t nSamplesPerSec);
std::vector<uint8_t> MpegLayer3Record(uint32_t nSamplesPerSec, uint16_t nChannels,
                                      uint32_t nKbitPerSec);

// The record's extra bytes, valid for cbSize bytes.
inline const uint8_t* ExtraBytes(const WAVEFORMATEX& wfx) {
  return reinterpret_cast<const uint8_t*>(&wfx) + kWaveFormatExSize;
}
// A 16-bit field of the extra bytes; the caller has checked cbSize.
uint16_t ExtraField16(const WAVEFORMATEX& wfx, size_t offset);
uint32_t ExtraField32(const WAVEFORMATEX& wfx, size_t offset);

// One listed format: its tag, name and record.
AcmFormatDetails ListedFormat(std::vector<uint8_t> record, std::string sName);

// What every coded record must have before its own fields are looked at:
// a sane rate, 1 to nMaxChannels channels, a block align, and no more extra
// bytes than the largest record of its tag carries.
bool PlausibleCodedRecord(const WAVEFORMATEX& wfx, uint16_t nMaxChannels, uint16_t cbMaxExtra);

} // namespace trackfuse
