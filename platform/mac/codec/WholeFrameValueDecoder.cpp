/*
 * Fills one or two channel buffers in turn, with the value coding chosen by version. In the
 * bit-packed path both channels read on from one shared reader, so the second starts wherever the
 * first stopped. The range-coded path builds a decoder per channel and derives the second one's
 * start from what the first consumed, so the channels have to be decoded in this order.
 */
#include "platform/mac/codec/WholeFrameValueDecoder.h"

#include "platform/mac/codec/BitPackedResidualDecoder.h"
#include "platform/mac/codec/LegacyResidualDecoder.h"
#include "platform/mac/codec/RangeDecoder.h"
#include "platform/mac/codec/RiceState.h"
#include "platform/mac/codec/WindowedRiceDecoder.h"

namespace trackfuse::ape {

namespace {

constexpr int kFirstSplitValueVersion = 3910;

void DecodePerValueK(BitReader& reader, const BitPackedResidualDecoder& values, int32_t* out,
                     size_t blocks) {
  // A fresh state for this channel: nothing learned from the first carries into the second.
  RiceState state;
  // Stops at a failure, so the rest of out keeps what it held.
  for (size_t i = 0; i < blocks && !reader.Failed(); ++i)
    out[i] = values.Decode(reader, state);
}

void DecodeRangeChannel(RangeDecoder& decoder, int version, int32_t* out, size_t blocks) {
  RiceState state;
  int32_t (*decodeValue)(RangeDecoder&, RiceState&) = version >= kFirstSplitValueVersion
                                                          ? LegacyResidualDecoder::Decode
                                                          : LegacyResidualDecoder::DecodeBefore3910;
  // Failure is not tested in here; the caller asks the decoder after the whole channel.
  for (size_t i = 0; i < blocks; ++i)
    out[i] = decodeValue(decoder, state);
}

} // namespace

bool WholeFrameValueDecoder::DecodeBitPacked(BitReader& reader, int version, int32_t* first,
                                             int32_t* second, size_t blocks) {
  int32_t* const channels[] = {first, second};
  const BitPackedResidualDecoder values(version);
  for (int32_t* channel : channels) {
    if (!channel) break;
    if (version < kFirstPerValueKVersion)
      WindowedRiceDecoder::DecodeChannel(reader, channel, blocks);
    else
      DecodePerValueK(reader, values, channel, blocks);
  }
  return !reader.Failed();
}

bool WholeFrameValueDecoder::DecodeRangeCoded(std::span<const uint8_t> coder, int version,
                                              int32_t* first, int32_t* second, size_t blocks,
                                              size_t& bytesUsed) {
  RangeDecoder firstDecoder(coder, kShortEndBytes);
  DecodeRangeChannel(firstDecoder, version, first, blocks);
  if (firstDecoder.Failed()) return false;
  firstDecoder.FinishFrame();
  // Counted after FinishFrame, since the second channel's start is derived from it.
  bytesUsed = firstDecoder.BytesRead();
  if (!second) return true;

  // The second channel's coder starts on the last byte the first one read
  // (counting the byte a coder skips: two back).
  if (bytesUsed < 2 || bytesUsed > coder.size()) return false;
  // With 100 bytes used the second coder starts at 98; if it reads 50, the frame ends at 148.
  const size_t secondStart = bytesUsed - 2;
  RangeDecoder secondDecoder(coder.subspan(secondStart), kShortEndBytes);
  DecodeRangeChannel(secondDecoder, version, second, blocks);
  if (secondDecoder.Failed()) return false;
  secondDecoder.FinishFrame();
  bytesUsed = secondStart + secondDecoder.BytesRead();
  return true;
}

} // namespace trackfuse::ape
