#pragma once
// The NN filters of one channel at one compression level (none at 1000, up
// to three at 5000), in the order the decoder runs them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mac/codec/NNFilter.h"

namespace trackfuse::ape {

class NNFilterCascade {
public:
  NNFilterCascade(int compressionLevel, int version);

  void Encode(int32_t* values, size_t count);
  void Decode(int32_t* residuals, size_t count);

  // Whether the level is one of the five the stream knows.
  static bool KnowsLevel(int compressionLevel);

private:
  std::vector<NNFilter> filters_;
};

} // namespace trackfuse::ape
