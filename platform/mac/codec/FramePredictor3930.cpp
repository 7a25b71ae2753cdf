/*
 * Runs each channel through its own stages, with no value passing between channels. The stage
 * objects are members, so their state carries over from run to run, and a new frame needs a new
 * object.
 */
#include "platform/mac/codec/FramePredictor3930.h"

#include "platform/mac/codec/StreamChannelOrder.h"

namespace trackfuse::ape {

FramePredictor3930::FramePredictor3930(int compressionLevel, int version)
    : first_(compressionLevel, version), second_(compressionLevel, version) {}

void FramePredictor3930::Channel::Encode(int32_t* values, size_t count) {
  for (size_t i = 0; i < count; ++i)
    values[i] = stageTwo.Encode(stageOne.Encode(values[i]));
  filters.Encode(values, count);
}

void FramePredictor3930::Channel::Decode(int32_t* residuals, size_t count) {
  // The filters were applied last in encoding, so they are undone over the run before the
  // per-sample stages.
  filters.Decode(residuals, count);
  for (size_t i = 0; i < count; ++i)
    residuals[i] = stageOne.Decode(stageTwo.Decode(residuals[i]));
}

void FramePredictor3930::Encode(int32_t* first, int32_t* second, size_t count) {
  if (second) SwapChannels(first, second, count);
  first_.Encode(first, count);
  if (second) second_.Encode(second, count);
}

void FramePredictor3930::Decode(int32_t* first, int32_t* second, size_t count) {
  first_.Decode(first, count);
  if (!second) return;
  second_.Decode(second, count);
  // Gives back the plane order that Encode took, the reverse of its opening swap.
  SwapChannels(first, second, count);
}

} // namespace trackfuse::ape
