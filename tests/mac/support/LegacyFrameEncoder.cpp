/*
 * Codes one frame of PCM as the bit stream of an APE version before 3990. Encode splits the PCM
 * into a plane per channel, transforms a stereo pair, runs the prediction stages over the planes
 * in place and hands the residuals to one of three packers chosen by version: bit-packed, a range
 * coder per channel, or one range coder for interleaved values. The check leads the stream and
 * covers the original PCM bytes, not the residuals. A value the version cannot carry makes the
 * whole call return false.
 */
#include "tests/mac/support/LegacyFrameEncoder.h"

#include "platform/mac/codec/FrameCrc.h"
#include "platform/mac/codec/PcmSamples.h"
#include "platform/mac/codec/PredictionStages.h"
#include "platform/mac/codec/RangeEncoder.h"
#include "platform/mac/codec/RiceState.h"
#include "platform/mac/codec/StereoTransform.h"
#include "platform/mac/codec/WholeFrameValueDecoder.h"
#include "tests/mac/support/BitWriter.h"
#include "tests/mac/support/LegacyValueWriters.h"

namespace trackfuse::ape::test {

namespace {

constexpr int kFirstPerValueKVersion = WholeFrameValueDecoder::kFirstPerValueKVersion;
constexpr int kFirstRangeCodedVersion = WholeFrameValueDecoder::kFirstRangeCodedVersion;
constexpr int kFirstByteAlignedVersion = 3810;
constexpr int kLastVersionWithoutFlags = 3820;

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

// The check as the frame stores it: with no flags its top bit must be clear
// where it would announce them.
uint32_t StoredCheck(std::span<const uint8_t> pcm, int version) {
  const uint32_t crc = FrameCrc::Of(pcm.data(), pcm.size(), version);
  // Up to 3820 all 32 bits are stored; above it bit 31 is cleared, so 0x80000001 is stored as
  // 0x00000001.
  return version > kLastVersionWithoutFlags ? crc & 0x7FFFFFFFu : crc;
}

// Channel 0 is written whole before channel 1, in one bit stream. out is assigned only at the end,
// so a false return leaves it as it was.
bool EncodeBitPacked(int version, uint32_t check, const int32_t* const* channels, int coded,
                     size_t blocks, CodedBits& out) {
  BitWriter writer;
  writer.Write(check, 32);
  for (int c = 0; c < coded; ++c) {
    if (version < kFirstPerValueKVersion) {
      if (!WriteWindowedRice(writer, channels[c], blocks)) return false;
      continue;
    }
    // A fresh state per channel: channel 1 must not start from what channel 0's values taught it.
    RiceState state;
    for (size_t i = 0; i < blocks; ++i)
      if (!WriteBitPackedValue(writer, state, channels[c][i], version)) return false;
  }
  // Pad before the size is read, so that out.bits counts the padding too.
  if (version >= kFirstByteAlignedVersion) writer.PadToByte();
  out.bytes = writer.Bytes();
  out.bits = writer.Bits();
  return true;
}

bool EncodeChannelRange(RangeEncoder& encoder, const int32_t* values, size_t blocks, int version) {
  RiceState state;
  for (size_t i = 0; i < blocks; ++i)
    if (!EncodeLegacyRangeValue(encoder, state, values[i], version)) return false;
  return true;
}

// 3900 to 3929: a coder per channel, the second starting on the first's
// last byte.
bool EncodeWholeRange(int version, const int32_t* const* channels, int coded, size_t blocks,
                      std::vector<uint8_t>& out) {
  std::vector<uint8_t> first;
  RangeEncoder firstEncoder(first);
  if (!EncodeChannelRange(firstEncoder, channels[0], blocks, version)) return false;
  if (coded == 1) {
    firstEncoder.Finish();
    out.insert(out.end(), first.begin(), first.end());
    return true;
  }
  std::vector<uint8_t> second;
  RangeEncoder secondEncoder(second);
  if (!EncodeChannelRange(secondEncoder, channels[1], blocks, version)) return false;
  // The second stream has to be finished before the first: its byte 1 is the one both share, and
  // FinishBefore needs its value.
  secondEncoder.Finish();
  firstEncoder.FinishBefore(second[1]);
  out.insert(out.end(), first.begin(), first.end());
  // Skip two bytes: second[0] is not stored, and second[1] is the shared byte passed to
  // FinishBefore.
  out.insert(out.end(), second.begin() + 2, second.end());
  return true;
}

// 3930 on: one coder, the channels' values interleaved.
bool EncodeInterleavedRange(int version, const int32_t* const* channels, int coded, size_t blocks,
                            std::vector<uint8_t>& out) {
  RangeEncoder encoder(out);
  // The coder is shared but the states are not, so each channel adapts to its own values only.
  RiceState states[2];
  for (size_t i = 0; i < blocks; ++i)
    for (int c = 0; c < coded; ++c)
      if (!EncodeLegacyRangeValue(encoder, states[c], channels[c][i], version)) return false;
  encoder.Finish();
  return true;
}

} // namespace

bool LegacyFrameEncoder::Encode(std::span<const uint8_t> pcm, uint32_t blocks,
                                CodedBits& out) const {
  const PcmSamples samples(params_.channels, params_.bitsPerSample);
  // pcm may be longer than the frame, and the rest is neither coded nor checked. It must not be
  // shorter, since first() requires that many bytes.
  const std::span<const uint8_t> framePcm = pcm.first(blocks * samples.BlockBytes());
  const int coded = params_.channels;
  std::vector<int32_t> first(blocks), second(coded == 2 ? blocks : 0);
  // For mono the second plane is null, and the stages receive it as such.
  int32_t* const planes[] = {first.data(), coded == 2 ? second.data() : nullptr};
  samples.Split(framePcm.data(), blocks, planes);
  if (coded == 2) StereoTransform::Forward(planes[0], planes[1], blocks);
  // A level and version without stages end the call here, before out is touched.
  const auto stages = PredictionStages::For(params_.compressionLevel, params_.version);
  if (!stages) return false;
  stages->Encode(planes[0], planes[1], blocks);

  const uint32_t check = StoredCheck(framePcm, params_.version);
  const int32_t* const channels[] = {planes[0], planes[1]};
  if (params_.version < kFirstRangeCodedVersion)
    return EncodeBitPacked(params_.version, check, channels, coded, blocks, out);
  // A reused out may hold an earlier frame; its bytes would otherwise stand before the check.
  out.bytes.clear();
  AppendBigEndian32(out.bytes, check);
  const bool ok = PredictionStages::TakesWholeFrames(params_.version)
                      ? EncodeWholeRange(params_.version, channels, coded, blocks, out.bytes)
                      : EncodeInterleavedRange(params_.version, channels, coded, blocks, out.bytes);
  // Range-coded frames end on a whole byte. After a failure out.bytes still holds the check and
  // perhaps part of the values, so the result counts only when true is returned.
  out.bits = out.bytes.size() * 8;
  return ok;
}

} // namespace trackfuse::ape::test
