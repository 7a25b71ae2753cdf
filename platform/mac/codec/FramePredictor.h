#pragma once
// The prediction stages of versions 3950 on, in runs of any length. In
// stereo the stream codes the difference first, then the mid; each one's
// stage two also looks at the other's stage-one output: the first at the
// second's previous one, the second at the first's current one.

#include <cstddef>
#include <cstdint>

#include "platform/mac/codec/FirstOrderFilter.h"
#include "platform/mac/codec/NNFilterCascade.h"
#include "platform/mac/codec/PredictionStages.h"
#include "platform/mac/codec/StageTwoPredictor.h"

namespace trackfuse::ape {

class FramePredictor : public PredictionStages {
public:
  FramePredictor(int compressionLevel, int version);

  void Encode(int32_t* first, int32_t* second, size_t count) override;
  void Decode(int32_t* first, int32_t* second, size_t count) override;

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
