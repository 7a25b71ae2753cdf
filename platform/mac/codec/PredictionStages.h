#pragma once
// The prediction of one frame, all stages, for one or two coded channels:
// samples <-> the residuals the value coder takes, in place. In stereo,
// first is the channels' difference and second their mid (StereoTransform)
// on the sample side; which of them the stream codes first is the
// version's business. Each version family has its own stages.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace trackfuse::ape {

class PredictionStages {
public:
  virtual ~PredictionStages() = default;

  // second is null for one channel.
  virtual void Encode(int32_t* first, int32_t* second, size_t count) = 0;
  virtual void Decode(int32_t* first, int32_t* second, size_t count) = 0;

  // Null for a level the version does not know (1000 .. 5000; 5000 only
  // from 3930 on).
  static std::unique_ptr<PredictionStages> For(int compressionLevel, int version);
  static bool KnowsLevel(int compressionLevel, int version);
  // Before 3930 a frame goes through its stages in one run: the stream
  // codes its channels one after the other.
  static bool TakesWholeFrames(int version) { return version < kFirstRunVersion; }

  static constexpr int kFirstRunVersion = 3930;
  static constexpr int kFirstCrossChannelVersion = 3950;
};

} // namespace trackfuse::ape
