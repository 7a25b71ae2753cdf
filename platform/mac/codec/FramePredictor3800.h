#pragma once
// The prediction stages of versions before 3930, for whole frames: per
// channel, at level 4000 from 3830 on an eight-tap filter, at levels 3000
// and 4000 a long filter, then the channel predictor of the level (the
// fast one at 1000). In stereo the stream codes the mid first, then the
// difference.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/mac/codec/ChannelPredictor3800.h"
#include "platform/mac/codec/EightTapFilter3830.h"
#include "platform/mac/codec/FastChannelPredictor3800.h"
#include "platform/mac/codec/LongFilter3800.h"
#include "platform/mac/codec/PredictionStages.h"

namespace trackfuse::ape {

class FramePredictor3800 : public PredictionStages {
public:
  FramePredictor3800(int compressionLevel, int version);

  // count is the whole frame: the stages start over with every call.
  void Encode(int32_t* first, int32_t* second, size_t count) override;
  void Decode(int32_t* first, int32_t* second, size_t count) override;

private:
  struct Shape {
    bool fast = false;
    int longOrder = 0; // no long filter when 0
    int longShift = 0;
    bool eightTap = false;
    uint32_t start = 4; // samples before the channel predictor predicts
    int shift = 10;     // of its prediction B
  };
  static Shape ShapeOf(int compressionLevel, int version);

  void EncodeChannel(int32_t* values, size_t count) const;
  void DecodeChannel(int32_t* residuals, size_t count) const;

  Shape shape_;
};

} // namespace trackfuse::ape
