#pragma once
// The 4-byte header of an MPEG-1/2/2.5 Layer III frame: what it says of the
// frame that follows, and where in a run of bytes frames can be trusted to
// start (a header followed by another one a frame later).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace trackfuse {

struct Mp3FrameHeader {
  static constexpr size_t kSize = 4;

  // The header at the start of bytes; none when they are not a Layer III
  // frame header of a known bit rate, or fewer than kSize.
  static std::optional<Mp3FrameHeader> Parse(std::span<const uint8_t> bytes);

  bool bMpeg1 = true;
  bool bMono = false;
  uint32_t nSampleRate = 0;
  uint32_t cbFrame = 0;
  uint32_t nSamplesPerFrame = 0;
  // Where a Xing/Info header frame's tag starts: after the header and the
  // side information.
  size_t TagOffset() const;
};

// Whether bytes start with the header of an MPEG audio frame of any layer
// (sync, and a version, layer, bit rate and sample rate that exist).
bool IsMpegAudioHeader(std::span<const uint8_t> bytes);

// The offset of the first frame in bytes whose header is followed, one frame
// later, by a header of the same stream; none in bytes that hold no such
// pair. Data inside a frame can look like a header; two in a row rarely do.
std::optional<size_t> FirstConfirmedMp3Frame(std::span<const uint8_t> bytes);

} // namespace trackfuse
