#pragma once
// The prediction of one frame, all stages, for one or two coded channels:
// samples <-> the residuals the value coder takes, in place, in runs of any
// length. In stereo the first coded channel is the difference, the second
// the mid (StereoTransform); each one's stage two also looks at the other's
// stage-one output: the first at the second's previous one, the second at
// the first's current one.

#include <cstddef>
#include <cstdint>

#include "platform/mac/codec/FirstOrderFilter.h"
#include "platform/mac/codec/NNFilterCascade.h"
#include "platform/mac/codec/StageTwoPredictor.h"

namespace trackfuse::ape {

class FramePredictor {
public:
  FramePredictor(int compressionLevel, int version);

  // second is null for one channel.
  void Encode(int32_t* first, int32_t* second, size_t count);
  void Decode(int32_t* first, int32_t* second, size_t count);

private:
  struct Channel {
    Channel(int compressionLevel, int version) : filters(compressionLevel, version) {}
    FirstOrderFilter stageOne;
    StageTwoPredictor stageTwo;
    NNFilterCascade filters;
  };

  Channel first_;
  Channel second_;
  int32_t secondStageOneLast_ = 0;
};

} // namespace trackfuse::ape
