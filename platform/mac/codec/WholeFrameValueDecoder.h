#pragma once
// The values of a frame of the versions before 3930, which code each
// channel's values whole, one channel after the other: bit-packed before
// 3900, range coded from 3900 with the coder started afresh for the second
// channel.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/mac/codec/BitReader.h"

namespace trackfuse::ape {

class WholeFrameValueDecoder {
public:
  // Versions before 3900, reading on after the frame's header. second is
  // null for one coded channel. False when the stream is damaged.
  static bool DecodeBitPacked(BitReader& reader, int version, int32_t* first, int32_t* second,
                              size_t blocks);
  // Versions 3900 to 3929: coder holds the range coder's bytes. On success
  // bytesUsed is where the frame ends within coder.
  static bool DecodeRangeCoded(std::span<const uint8_t> coder, int version, int32_t* first,
                               int32_t* second, size_t blocks, size_t& bytesUsed);

  // Versions before this one pack each value with bits of its own.
  static constexpr int kFirstRangeCodedVersion = 3900;
  // Before this one the k of a value follows a window of values.
  static constexpr int kFirstPerValueKVersion = 3860;
  // Before 3950 a stream may end this many bytes short.
  static constexpr size_t kShortEndBytes = 2;
};

} // namespace trackfuse::ape
