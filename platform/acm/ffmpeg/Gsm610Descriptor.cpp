/*
 * Describes the Microsoft packing of GSM 6.10, whose block size and sample count are constants, so
 * both geometries ignore the record they are given. Decoding takes other sample rates and records
 * without the extra field; encoding insists on the one listed form. At 8000 Hz a 320-sample block
 * lasts 40 ms, and 25 blocks of 65 bytes a second make 13 kbit/s.
 */
#include "platform/acm/ffmpeg/Gsm610Descriptor.h"

#include "platform/wave/AcmFormatName.h"
#include "platform/wave/CodedFormatRecord.h"
#include "platform/acm/ffmpeg/CodedDriverText.h"

namespace trackfuse {

namespace {

constexpr uint32_t kGsmEncoderRate = 8000;

} // namespace

AcmDriverDetails Gsm610Descriptor::Details() const {
  return CodedDriverDetails("GSM 6.10", "GSM 6.10 Audio CODEC",
                            "Built on FFmpeg's libavcodec (GNU LGPL 2.1); encoding by libgsm.",
                            "Compresses and decompresses GSM 6.10 full-rate audio in the Microsoft "
                            "65-byte blocks of 320 samples: 8 kHz mono, 13 kbit/s.");
}

std::vector<AcmFormatTagDetails> Gsm610Descriptor::Tags() const {
  return {{WAVE_FORMAT_GSM610, kWaveFormatExSize + kGsm610ExtraBytes, "GSM 6.10"}};
}

std::vector<AcmFormatDetails> Gsm610Descriptor::Formats(uint16_t wFormatTag) const {
  std::vector<AcmFormatDetails> formats;
  if (wFormatTag == WAVE_FORMAT_GSM610)
    formats.push_back(
        ListedFormat(Gsm610Record(kGsmEncoderRate), RateAndChannelsName(kGsmEncoderRate, 1)));
  return formats;
}

bool Gsm610Descriptor::Decodes(const WAVEFORMATEX& wfx) const {
  // The 1 limits the record to mono. The block align must match exactly, because DecodeBlocks
  // reports the constant and not the record's value.
  if (wfx.wFormatTag != WAVE_FORMAT_GSM610 || !PlausibleCodedRecord(wfx, 1, kGsm610ExtraBytes) ||
      wfx.nBlockAlign != kGsm610BlockAlign)
    return false;
  // The samples per block, where the record has them, must be the packing's.
  return wfx.cbSize < kGsm610ExtraBytes || ExtraField16(wfx, 0) == kGsm610SamplesPerBlock;
}

// Stricter than Decodes on the extra bytes: a record with cbSize 0 can be decoded but is no target
// for encoding.
bool Gsm610Descriptor::Encodes(const WAVEFORMATEX& wfx) const {
  return Decodes(wfx) && wfx.nSamplesPerSec == kGsmEncoderRate && wfx.cbSize == kGsm610ExtraBytes;
}

DecodeGeometry Gsm610Descriptor::DecodeBlocks(const WAVEFORMATEX&) const {
  DecodeGeometry geometry;
  geometry.cbBlock = kGsm610BlockAlign;
  geometry.nSamplesPerBlock = kGsm610SamplesPerBlock;
  return geometry;
}

EncodeGeometry Gsm610Descriptor::EncodeBlocks(const WAVEFORMATEX&) const {
  EncodeGeometry geometry;
  geometry.nMaxPacketBytes = kGsm610BlockAlign;
  // Each packet must fill one 65-byte block. nVariableFrameSamples stays 0, which leaves the frame
  // size to the encoder.
  geometry.bPacketIsBlock = true;
  return geometry;
}

} // namespace trackfuse
