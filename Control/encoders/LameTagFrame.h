#pragma once
// LAME's header frame (the Xing or Info tag with the LAME extension) made to
// describe the frames a file really holds, when its writes stopped part way:
// LAME's own frame counts every frame it made, and the ones that never
// reached the disk would make players misjudge the length and seek wrong.

#include <cstdint>
#include <vector>

#include "Control/encoders/Mp3Frames.h"

namespace trackfuse {

class LameTagFrame {
public:
  // The frame as LAME made it (lame_get_lametag_frame).
  explicit LameTagFrame(std::vector<uint8_t> frame) : frame_(std::move(frame)) {}

  // Frame count, stream size, seek table, music length and CRC, and the end
  // padding (none: the audio runs on to the last frame) for the frames of
  // run, whose first frame is this one; then the tag's own CRC. False, the
  // frame unchanged, when it is not laid out as LAME lays it out or run does
  // not start with a frame of its size.
  bool Describe(const Mp3FrameRun& run);

  const std::vector<uint8_t>& Bytes() const { return frame_; }

private:
  std::vector<uint8_t> frame_;
};

} // namespace trackfuse
