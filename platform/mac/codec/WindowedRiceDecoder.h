#pragma once
// The value decoder of the first versions (before 3860): one channel of a
// frame at a time, as Rice codes whose k follows the sum of the last 64
// codes (after a start on the first five and the first 64).

#include <cstddef>
#include <cstdint>

#include "platform/mac/codec/BitReader.h"

namespace trackfuse::ape {

class WindowedRiceDecoder {
public:
  // count values of one channel into out. A damaged stream (or a k no
  // encoder reaches) marks reader Failed.
  static void DecodeChannel(BitReader& reader, int32_t* out, size_t count);

  // How the k of the values from index i on follows the codes: shared with
  // the encoder, which has to follow it alike.
  class KTracker {
  public:
    // k for the value at index next, before it is read.
    uint32_t K() const { return k_; }
    // Takes the code of value index i; codes holds all codes so far. False
    // when k grows past what the stream allows.
    bool Take(const uint32_t* codes, size_t i);

  private:
    uint32_t k_ = kFirstK;
    uint32_t sum_ = 0;
    uint32_t sumMax_ = 0;
    uint32_t sumMin_ = 0;
  };

  static constexpr uint32_t kFirstK = 10;
  static constexpr uint32_t kMaxK = 24;
  static constexpr size_t kStartValues = 5;
  static constexpr size_t kWindow = 64;
};

} // namespace trackfuse::ape
