/*
 * Runs two channels through stage one, stage two and the filters, and back in reverse. The first
 * two stages go block by block because each channel's stage two reads the other's stage-one value;
 * the filters take a whole run per channel.
 */
#include "platform/mac/codec/FramePredictor.h"

namespace trackfuse::ape {

FramePredictor::FramePredictor(int compressionLevel, int version)
    : first_(compressionLevel, version), second_(compressionLevel, version) {}

void FramePredictor::Encode(int32_t* first, int32_t* second, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t firstOne = first_.stageOne.Encode(first[i]);
    // Here secondStageOneLast_ is still the previous block's value. It persists between calls, so
    // splitting a frame into runs changes nothing, and in mono it stays 0.
    first[i] = first_.stageTwo.Encode(firstOne, secondStageOneLast_);
    if (second) {
      secondStageOneLast_ = second_.stageOne.Encode(second[i]);
      second[i] = second_.stageTwo.Encode(secondStageOneLast_, firstOne);
    }
  }
  first_.filters.Encode(first, count);
  if (second) second_.filters.Encode(second, count);
}

void FramePredictor::Decode(int32_t* first, int32_t* second, size_t count) {
  first_.filters.Decode(first, count);
  if (second) second_.filters.Decode(second, count);
  for (size_t i = 0; i < count; ++i) {
    const int32_t firstOne = first_.stageTwo.Decode(first[i], secondStageOneLast_);
    first[i] = first_.stageOne.Decode(firstOne);
    if (second) {
      secondStageOneLast_ = second_.stageTwo.Decode(second[i], firstOne);
      second[i] = second_.stageOne.Decode(secondStageOneLast_);
    }
  }
}

} // namespace trackfuse::ape
