/*
 * Picks the stages for a level and version once, then runs them over each channel of a whole
 * frame. Encoding goes from the channel predictor to the long filter to the eight taps, and
 * decoding goes back the other way. The stage objects are local to each call, so no adaptation
 * outlives a frame.
 */
#include "platform/mac/codec/FramePredictor3800.h"

#include "platform/mac/codec/StreamChannelOrder.h"

namespace trackfuse::ape {

namespace {
constexpr int kFast = 1000;
constexpr int kHigh = 3000;
constexpr int kExtraHigh = 4000;
constexpr int kFirstEightTapVersion = 3830;
} // namespace

// Levels not named here keep the defaults of Shape: no long filter, no eight taps, a start of 4
// and a shift of 10.
FramePredictor3800::Shape FramePredictor3800::ShapeOf(int compressionLevel, int version) {
  Shape shape;
  if (compressionLevel == kFast) {
    shape.fast = true;
  } else if (compressionLevel == kHigh) {
    shape.longOrder = 16;
    shape.longShift = 9;
    shape.start = 16;
  } else if (compressionLevel == kExtraHigh) {
    // Version 3820 gets order 128, long shift 11 and shift 10; version 3830 gets 256, 12 and 11.
    // The start follows the order in both.
    const bool eightTap = version >= kFirstEightTapVersion;
    shape.eightTap = eightTap;
    shape.longOrder = eightTap ? 256 : 128;
    shape.longShift = eightTap ? 12 : 11;
    shape.start = static_cast<uint32_t>(shape.longOrder);
    shape.shift = eightTap ? 11 : 10;
  }
  return shape;
}

FramePredictor3800::FramePredictor3800(int compressionLevel, int version)
    : shape_(ShapeOf(compressionLevel, version)) {}

void FramePredictor3800::EncodeChannel(int32_t* values, size_t count) const {
  if (shape_.fast) {
    FastChannelPredictor3800 predictor;
    for (size_t i = 0; i < count; ++i)
      values[i] = predictor.Encode(values[i]);
    return;
  }
  ChannelPredictor3800 predictor(shape_.start, shape_.shift);
  for (size_t i = 0; i < count; ++i)
    values[i] = predictor.Encode(values[i]);
  if (shape_.longOrder) LongFilter3800(shape_.longOrder, shape_.longShift).Encode(values, count);
  // The eight taps leave the frame's first long-filter order alone.
  const size_t skipped = static_cast<size_t>(shape_.longOrder);
  // With order 256, a frame of 1000 samples gives the taps 744. The count test also keeps the
  // unsigned difference from wrapping on short frames.
  if (shape_.eightTap && count > skipped)
    EightTapFilter3830().Encode(values + skipped, count - skipped);
}

void FramePredictor3800::DecodeChannel(int32_t* residuals, size_t count) const {
  if (shape_.fast) {
    FastChannelPredictor3800 predictor;
    for (size_t i = 0; i < count; ++i)
      residuals[i] = predictor.Decode(residuals[i]);
    return;
  }
  // Must equal the encoder's skip, or the taps would adapt on other samples than they did there.
  const size_t skipped = static_cast<size_t>(shape_.longOrder);
  if (shape_.eightTap && count > skipped)
    EightTapFilter3830().Decode(residuals + skipped, count - skipped);
  if (shape_.longOrder) LongFilter3800(shape_.longOrder, shape_.longShift).Decode(residuals, count);
  ChannelPredictor3800 predictor(shape_.start, shape_.shift);
  for (size_t i = 0; i < count; ++i)
    residuals[i] = predictor.Decode(residuals[i]);
}

void FramePredictor3800::Encode(int32_t* first, int32_t* second, size_t count) {
  // Puts the mid first, as the stream has it. The swap is in place, so the caller's planes come
  // back in stream order.
  if (second) SwapChannels(first, second, count);
  EncodeChannel(first, count);
  if (second) EncodeChannel(second, count);
}

void FramePredictor3800::Decode(int32_t* first, int32_t* second, size_t count) {
  DecodeChannel(first, count);
  if (!second) return;
  DecodeChannel(second, count);
  // Swapped only after both channels are decoded, which restores the plane order Encode was given.
  SwapChannels(first, second, count);
}

} // namespace trackfuse::ape
