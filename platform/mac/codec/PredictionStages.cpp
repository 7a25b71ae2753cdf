/*
 * Chooses the predictor class for a stream's version and level and hands the new object to the
 * caller, who owns it. The level is checked first, and an unknown one gives null, which the caller
 * must test for.
 */
#include "platform/mac/codec/PredictionStages.h"

#include "platform/mac/codec/FramePredictor.h"
#include "platform/mac/codec/FramePredictor3800.h"
#include "platform/mac/codec/FramePredictor3930.h"
#include "platform/mac/codec/NNFilterCascade.h"

namespace trackfuse::ape {

namespace {
constexpr int kInsane = 5000;
} // namespace

bool PredictionStages::KnowsLevel(int compressionLevel, int version) {
  return NNFilterCascade::KnowsLevel(compressionLevel) &&
         (compressionLevel != kInsane || version >= kFirstRunVersion);
}

std::unique_ptr<PredictionStages> PredictionStages::For(int compressionLevel, int version) {
  if (!KnowsLevel(compressionLevel, version)) return nullptr;
  // Tested from the newest family down: 3950 on, then 3930 to 3949, then everything older, with no
  // lower bound.
  if (version >= kFirstCrossChannelVersion)
    return std::make_unique<FramePredictor>(compressionLevel, version);
  if (version >= kFirstRunVersion)
    return std::make_unique<FramePredictor3930>(compressionLevel, version);
  return std::make_unique<FramePredictor3800>(compressionLevel, version);
}

} // namespace trackfuse::ape
