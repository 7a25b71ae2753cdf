#pragma once
// The suites' encoder of frames of the versions before 3990, which no tool
// here writes: it mirrors the frame decoder's paths (the same prediction
// stages, the value writers of LegacyValueWriters) so that FFmpeg, an
// independent decoder, can check them. Frames carry no flags (no silent
// or pseudo-stereo frames).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/mac/codec/FrameCodec.h"

namespace trackfuse::ape::test {

// A frame's coded stream: bytes in stream order, of which bits count (the
// bit-packed versions end inside a byte).
struct CodedBits {
  std::vector<uint8_t> bytes;
  size_t bits = 0;
};

class LegacyFrameEncoder {
public:
  explicit LegacyFrameEncoder(const StreamParams& params) : params_(params) {}

  // pcm holds blocks blocks as a WAV holds them. False when a value does
  // not fit the version's coder.
  bool Encode(std::span<const uint8_t> pcm, uint32_t blocks, CodedBits& out) const;

private:
  StreamParams params_;
};

} // namespace trackfuse::ape::test
