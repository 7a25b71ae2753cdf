#pragma once
// One frame of a Monkey's Audio stream: its PCM <-> its coded bytes. Frames
// are coded independently (every frame starts the predictors, filters and
// range coder afresh), so the file layer can seek to any frame.
//
// Coded bytes are in stream order, the order the range coder produces and
// consumes them, before the file's 32-bit word swap: the file layer turns
// them into file bytes and back. A frame's bytes start with its CRC.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace trackfuse::ape {

struct StreamParams {
  int version = 3990;       // file version, e.g. 3990 for 3.99
  int compressionLevel = 0; // 1000 .. 5000
  int channels = 0;         // 1 or 2
  int bitsPerSample = 0;    // 8, 16 (24 decoded too)
  // Whether the frames' CRCs are checked: files before 3900 without the
  // header's CRC flag may store another check there.
  bool checksFrameCrc = true;
  int BlockAlign() const { return channels * bitsPerSample / 8; }
};

class FrameEncoder {
public:
  explicit FrameEncoder(const StreamParams& params);
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // Whether Encode takes these: version 3990, levels 1000 .. 5000, one or
  // two channels of 8 or 16 bits.
  static bool Supports(const StreamParams& params);

  // pcm holds blocks × BlockAlign bytes of interleaved PCM as a WAV file
  // holds it (8-bit unsigned, 16-bit signed little-endian). Appends the
  // frame's coded bytes to out. False, appending nothing, when the params
  // are not supported, blocks is 0 or pcm is shorter than blocks.
  bool Encode(std::span<const uint8_t> pcm, uint32_t blocks, std::vector<uint8_t>& out);

private:
  struct State;
  std::unique_ptr<State> state_;
};

class FrameDecoder {
public:
  explicit FrameDecoder(const StreamParams& params);
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // Whether Decode reads these: versions 3800 .. 3990, levels 1000 .. 5000
  // (5000 from 3930 on), one or two channels of 8, 16 or 24 bits.
  static bool Supports(const StreamParams& params);

  // coded runs from the frame's first byte to the end of the stream's data
  // (the decoder may look a few bytes past the frame). Writes blocks ×
  // BlockAlign bytes of PCM, as Encode takes it, to pcm. False when the
  // frame is damaged: it runs past coded, or its CRC does not match (and
  // when the params are not supported or blocks is 0). Frames of versions
  // before 3810 start at a bit of their first byte: firstBit (0, the most
  // significant, to 7).
  bool Decode(std::span<const uint8_t> coded, uint32_t blocks, uint8_t* pcm, unsigned firstBit = 0);

  // After a Decode that succeeded: the stream bytes the frame takes up, as
  // decoders that read frame after frame (jmac) count them, the coder's
  // final renormalisation included; the next frame starts there.
  size_t LastFrameBytes() const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace trackfuse::ape
