#pragma once
// The prediction stages of versions 3930 to 3949, in runs of any length:
// per channel the NN filters, a stage two of its own past only
// (StageTwoPredictor3930) and stage one. In stereo the stream codes the mid
// first, then the difference.

#include <cstddef>
#include <cstdint>

#include "platform/mac/codec/FirstOrderFilter.h"
#include "platform/mac/codec/NNFilterCascade.h"
#include "platform/mac/codec/PredictionStages.h"
#include "platform/mac/codec/StageTwoPredictor3930.h"

namespace trackfuse::ape {

class FramePredictor3930 : public PredictionStages {
public:
  FramePredictor3930(int compressionLevel, int version);

  void Encode(int32_t* first, int32_t* second, size_t count) override;
  void Decode(int32_t* first, int32_t* second, size_t count) override;

private:
  struct Channel {
    Channel(int compressionLevel, int version) : filters(compressionLevel, version) {}
    void Encode(int32_t* values, size_t count);
    void Decode(int32_t* residuals, size_t count);
    NNFilterCascade filters;
    StageTwoPredictor3930 stageTwo;
    FirstOrderFilter stageOne;
  };

  Channel first_;
  Channel second_;
};

} // namespace trackfuse::ape
