/*
 * Describes one 4-bit ADPCM format tag: the formats to list, the records that can be decoded or
 * encoded, and the block geometry for each direction. Encoding accepts a subset of what decoding
 * does, narrowed to the block sizes FFmpeg's encoders take.
 */
#include "platform/acm/ffmpeg/AdpcmDescriptor.h"

#include "platform/wave/AcmFormatName.h"
#include "platform/wave/CodedFormatRecord.h"

namespace trackfuse {

namespace {

constexpr uint16_t kAdpcmBits = 4;
constexpr uint16_t kMaxAdpcmChannels = 2;
// FFmpeg's ADPCM encoders take block sizes of 2^n bytes in this range.
constexpr uint16_t kMinEncoderBlock = 32;
constexpr uint16_t kMaxEncoderBlock = 8192;

} // namespace

std::vector<AcmFormatTagDetails> AdpcmDescriptor::Tags() const {
  return {{wFormatTag_, static_cast<uint32_t>(kWaveFormatExSize + cbExtra_), sTagName_}};
}

std::vector<AcmFormatDetails> AdpcmDescriptor::Formats(uint16_t wFormatTag) const {
  std::vector<AcmFormatDetails> formats;
  // A foreign tag gives an empty list, not an error.
  if (wFormatTag != wFormatTag_) return formats;
  for (uint32_t nRate : kCodedListedRates)
    for (uint16_t nChannels : kCodedListedChannels)
      formats.push_back(
          ListedFormat(Record(nRate, nChannels, ClassicAdpcmBlockAlign(nRate, nChannels)),
                       RateBitsAndChannelsName(nRate, kAdpcmBits, nChannels)));
  return formats;
}

bool AdpcmDescriptor::Decodes(const WAVEFORMATEX& wfx) const {
  if (wfx.wFormatTag != wFormatTag_ || !PlausibleCodedRecord(wfx, kMaxAdpcmChannels, cbExtra_) ||
      wfx.wBitsPerSample != kAdpcmBits || wfx.cbSize < cbExtra_)
    return false;
  // The cbSize test above has to come first, since the extra field read here lies in those bytes.
  // Its value must equal the sample count worked out from block size and channels.
  const uint32_t nSamples = SamplesPerBlock(wfx.nBlockAlign, wfx.nChannels);
  return nSamples > 0 && ExtraField16(wfx, 0) == nSamples && ExtraBytesValid(wfx);
}

bool AdpcmDescriptor::Encodes(const WAVEFORMATEX& wfx) const {
  const uint16_t nBlock = wfx.nBlockAlign;
  // A power of two shares no bit with its predecessor: 1024 & 1023 is 0, while 1536 & 1535 leaves
  // 1024 and is refused.
  return Decodes(wfx) && nBlock >= kMinEncoderBlock && nBlock <= kMaxEncoderBlock &&
         (nBlock & (nBlock - 1)) == 0;
}

DecodeGeometry AdpcmDescriptor::DecodeBlocks(const WAVEFORMATEX& wfx) const {
  DecodeGeometry geometry;
  geometry.cbBlock = wfx.nBlockAlign;
  geometry.nSamplesPerBlock = SamplesPerBlock(wfx.nBlockAlign, wfx.nChannels);
  return geometry;
}

EncodeGeometry AdpcmDescriptor::EncodeBlocks(const WAVEFORMATEX& wfx) const {
  EncodeGeometry geometry;
  geometry.nMaxPacketBytes = wfx.nBlockAlign;
  geometry.bPacketIsBlock = true;
  return geometry;
}

void AdpcmDescriptor::ConfigureEncoder(const WAVEFORMATEX& wfx, AVCodecContext&,
                                       AVDictionary*& options) const {
  // Keeps the encoder's blocks at the size EncodeBlocks reports. The call may allocate the
  // dictionary, hence the pointer by reference.
  av_dict_set_int(&options, "block_size", wfx.nBlockAlign, 0);
}

} // namespace trackfuse
