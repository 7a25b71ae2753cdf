#include "platform/acm/ffmpeg/MpegLayer3Descriptor.h"

#include <algorithm>
#include <iterator>

#include "platform/wave/AcmFormatName.h"
#include "platform/wave/CodedFormatRecord.h"
#include "platform/acm/ffmpeg/CodedDriverText.h"

namespace trackfuse {

namespace {

constexpr uint32_t kMpegRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// The constant bit rates listed, where the rate's MPEG version allows them.
constexpr uint32_t kListedKbps[] = {8,  16,  24,  32,  40,  48,  56,  64, 80,
                                    96, 112, 128, 160, 192, 224, 256, 320};
constexpr uint32_t kMpeg1Kbps[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr uint32_t kMpeg2Kbps[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// LAME's MPEG-2.5 (8 to 12 kHz) stops at 64 kbit/s.
constexpr uint32_t kMpeg25MaxKbps = 64;

enum class MpegVersion { Mpeg1, Mpeg2, Mpeg25 };

MpegVersion VersionOf(uint32_t nSamplesPerSec) {
  if (nSamplesPerSec >= 32000) return MpegVersion::Mpeg1;
  if (nSamplesPerSec >= 16000) return MpegVersion::Mpeg2;
  return MpegVersion::Mpeg25;
}

template <size_t N> bool Contains(const uint32_t (&values)[N], uint32_t value) {
  return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

bool IsMpegRate(uint32_t nSamplesPerSec) { return Contains(kMpegRates, nSamplesPerSec); }

bool LegalBitrate(uint32_t nSamplesPerSec, uint32_t nKbps) {
  switch (VersionOf(nSamplesPerSec)) {
  case MpegVersion::Mpeg1:
    return Contains(kMpeg1Kbps, nKbps);
  case MpegVersion::Mpeg2:
    return Contains(kMpeg2Kbps, nKbps);
  case MpegVersion::Mpeg25:
    return nKbps <= kMpeg25MaxKbps && Contains(kMpeg2Kbps, nKbps);
  }
  return false;
}

// Layer III frame geometry: 1152 samples and 144 bytes per bit/s/rate at
// MPEG-1, half of both below.
uint32_t FrameSamples(uint32_t nSamplesPerSec) {
  return VersionOf(nSamplesPerSec) == MpegVersion::Mpeg1 ? 1152 : 576;
}
uint32_t FrameBytes(uint32_t nSamplesPerSec, uint32_t nBitsPerSec) {
  const uint32_t nFactor = VersionOf(nSamplesPerSec) == MpegVersion::Mpeg1 ? 144 : 72;
  return static_cast<uint32_t>(uint64_t{nFactor} * nBitsPerSec / nSamplesPerSec);
}

// The bit rate a record asks the encoder for; 0 when it is not a whole
// kbit/s.
uint32_t RecordKbps(const WAVEFORMATEX& wfx) {
  const uint64_t nBits = uint64_t{wfx.nAvgBytesPerSec} * 8;
  return nBits % 1000 == 0 ? static_cast<uint32_t>(nBits / 1000) : 0;
}

// LAME holds back its encoder delay and a frame of look-ahead; at the end
// it flushes them with the padded last frame.
constexpr uint32_t kLameDelayFrames = 4;

} // namespace

AcmDriverDetails MpegLayer3Descriptor::Details() const {
  return CodedDriverDetails(
      "MPEG Layer-3", "MPEG Layer-3 Audio CODEC",
      "Built on FFmpeg's libavcodec (GNU LGPL 2.1); encoding by LAME (GNU LGPL).",
      "Decompresses MPEG audio streams (MPEG-1, 2 and 2.5); compresses MPEG "
      "Layer-3 at constant bit rates from 8 to 320 kbit/s, mono or stereo.");
}

std::vector<AcmFormatTagDetails> MpegLayer3Descriptor::Tags() const {
  return {{WAVE_FORMAT_MPEGLAYER3, kWaveFormatExSize + kMpegLayer3ExtraBytes, "MPEG Layer-3"}};
}

std::vector<AcmFormatDetails> MpegLayer3Descriptor::Formats(uint16_t wFormatTag) const {
  std::vector<AcmFormatDetails> formats;
  if (wFormatTag != WAVE_FORMAT_MPEGLAYER3) return formats;
  for (uint32_t nRate : kMpegRates)
    for (uint16_t nChannels : kCodedListedChannels)
      for (uint32_t nKbps : kListedKbps)
        if (LegalBitrate(nRate, nKbps))
          formats.push_back(ListedFormat(MpegLayer3Record(nRate, nChannels, nKbps),
                                         BitrateRateAndChannelsName(nKbps, nRate, nChannels)));
  return formats;
}

bool MpegLayer3Descriptor::Decodes(const WAVEFORMATEX& wfx) const {
  return wfx.wFormatTag == WAVE_FORMAT_MPEGLAYER3 &&
         PlausibleCodedRecord(wfx, 2, kMpegLayer3ExtraBytes) && IsMpegRate(wfx.nSamplesPerSec);
}

bool MpegLayer3Descriptor::Encodes(const WAVEFORMATEX& wfx) const {
  return Decodes(wfx) && wfx.cbSize == kMpegLayer3ExtraBytes &&
         ExtraField16(wfx, 0) == kMpegLayer3Id && LegalBitrate(wfx.nSamplesPerSec, RecordKbps(wfx));
}

DecodeGeometry MpegLayer3Descriptor::DecodeBlocks(const WAVEFORMATEX& wfx) const {
  // The shortest frame at this rate (the lowest bit rate, layers I to III
  // alike) gives the most samples per byte.
  const uint32_t nLowestBits = VersionOf(wfx.nSamplesPerSec) == MpegVersion::Mpeg1 ? 32000 : 8000;
  const uint32_t nSamples = FrameSamples(wfx.nSamplesPerSec);
  const uint32_t cbShortest = std::max<uint32_t>(FrameBytes(wfx.nSamplesPerSec, nLowestBits), 1);
  DecodeGeometry geometry;
  geometry.cbBlock = 1;
  geometry.nSamplesPerBlock = (nSamples + cbShortest - 1) / cbShortest;
  // A frame begun in an earlier call, and a layer I/II frame's 1152
  // samples at the lower rates.
  geometry.nCarriedSamples = 2 * 1152;
  geometry.bParsed = true;
  return geometry;
}

EncodeGeometry MpegLayer3Descriptor::EncodeBlocks(const WAVEFORMATEX& wfx) const {
  EncodeGeometry geometry;
  // One padding byte more than the nominal frame.
  geometry.nMaxPacketBytes = FrameBytes(wfx.nSamplesPerSec, RecordKbps(wfx) * 1000) + 1;
  geometry.nDelayFrames = kLameDelayFrames;
  return geometry;
}

void MpegLayer3Descriptor::ConfigureEncoder(const WAVEFORMATEX& wfx, AVCodecContext& context,
                                            AVDictionary*&) const {
  context.bit_rate = int64_t{RecordKbps(wfx)} * 1000;
}

} // namespace trackfuse
