/*
 * Describes A-law and u-law to the generic driver, where one coded byte is one sample of one
 * channel. Block and packet sizes therefore follow from the channel count alone or from the
 * record's block align. Decoding accepts blocks of several sample frames, while encoding keeps to
 * blocks of exactly one.
 */
#include "platform/acm/ffmpeg/G711Descriptor.h"

#include "platform/wave/AcmFormatName.h"
#include "platform/wave/CodedFormatRecord.h"
#include "platform/acm/ffmpeg/CodedDriverText.h"

namespace trackfuse {

namespace {

constexpr uint16_t kG711Bits = 8;
// Samples per channel handed to the encoder at a time: it takes any count.
constexpr uint32_t kEncoderChunkSamples = 1024;

bool IsG711(uint16_t wFormatTag) {
  return wFormatTag == WAVE_FORMAT_ALAW || wFormatTag == WAVE_FORMAT_MULAW;
}

} // namespace

AcmDriverDetails G711Descriptor::Details() const {
  return CodedDriverDetails(
      "CCITT G.711", "CCITT G.711 A-Law and u-Law CODEC", kLibavcodecLicensing,
      "Compresses and decompresses CCITT G.711 A-Law and u-Law audio: 8 bits a "
      "sample at any rate and channel count.");
}

std::vector<AcmFormatTagDetails> G711Descriptor::Tags() const {
  return {{WAVE_FORMAT_ALAW, kWaveFormatExSize, "CCITT A-Law"},
          {WAVE_FORMAT_MULAW, kWaveFormatExSize, "CCITT u-Law"}};
}

std::vector<AcmFormatDetails> G711Descriptor::Formats(uint16_t wFormatTag) const {
  std::vector<AcmFormatDetails> formats;
  if (!IsG711(wFormatTag)) return formats;
  // Channel counts vary fastest, so the formats of one rate stand together in the list.
  for (uint32_t nRate : kCodedListedRates)
    for (uint16_t nChannels : kCodedListedChannels)
      formats.push_back(ListedFormat(G711Record(wFormatTag, nRate, nChannels),
                                     RateBitsAndChannelsName(nRate, kG711Bits, nChannels)));
  return formats;
}

// With two channels a block align of 4 passes as two sample frames, and 3 is refused because it
// would split a frame.
bool G711Descriptor::Decodes(const WAVEFORMATEX& wfx) const {
  // A block of several frames still holds whole samples.
  return IsG711(wfx.wFormatTag) && PlausibleCodedRecord(wfx, kMaxFormatChannels, 0) &&
         wfx.wBitsPerSample == kG711Bits && wfx.nBlockAlign % wfx.nChannels == 0;
}

bool G711Descriptor::Encodes(const WAVEFORMATEX& wfx) const {
  // Stereo must have a block align of 2 here; the 4 that Decodes takes is turned down.
  return Decodes(wfx) && wfx.nBlockAlign == wfx.nChannels;
}

AVCodecID G711Descriptor::DecoderId(const WAVEFORMATEX& wfx) const {
  // Any tag other than A-law counts as u-law, so the record must have passed Decodes or Encodes
  // first, as the driver sees to.
  return wfx.wFormatTag == WAVE_FORMAT_ALAW ? AV_CODEC_ID_PCM_ALAW : AV_CODEC_ID_PCM_MULAW;
}

const char* G711Descriptor::EncoderName(const WAVEFORMATEX& wfx) const {
  return wfx.wFormatTag == WAVE_FORMAT_ALAW ? "pcm_alaw" : "pcm_mulaw";
}

DecodeGeometry G711Descriptor::DecodeBlocks(const WAVEFORMATEX& wfx) const {
  DecodeGeometry geometry;
  geometry.cbBlock = wfx.nBlockAlign;
  // One byte a sample makes this a plain division: 4 bytes in stereo give 2 samples per channel.
  geometry.nSamplesPerBlock = wfx.nBlockAlign / wfx.nChannels;
  return geometry;
}

EncodeGeometry G711Descriptor::EncodeBlocks(const WAVEFORMATEX& wfx) const {
  EncodeGeometry geometry;
  geometry.nVariableFrameSamples = kEncoderChunkSamples;
  // A full chunk in stereo is 1024 * 2 = 2048 bytes. bPacketIsBlock stays false, since such a
  // packet spans 1024 blocks of the record.
  geometry.nMaxPacketBytes = kEncoderChunkSamples * wfx.nChannels;
  return geometry;
}

} // namespace trackfuse
