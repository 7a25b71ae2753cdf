#pragma once
// Walks the decoded PCM of one output: blocks in order, each with the
// position of its first sample frame (frame 0 = the first sample decoded
// from the start of the file), and a seek to any frame.

#include <cstdint>
#include <vector>

#include "platform/common/FfmpegHandles.h"
#include "platform/wm/MediaInput.h"
#include "platform/wm/OutputDecoder.h"

namespace trackfuse::wm {

struct PcmBlock {
  int64_t position = 0; // sample frames
  uint32_t frames = 0;
  const std::vector<uint8_t>* bytes = nullptr; // valid until the next call
};

class SampleCursor {
public:
  SampleCursor(MediaInput& input, OutputDecoder& decoder);

  // The next block then holds the frame at position (or the end).
  HRESULT SeekTo(int64_t position);
  // S_OK, NS_E_NO_MORE_SAMPLES, or E_FAIL when the file cannot be read on.
  HRESULT Next(PcmBlock& block);

private:
  HRESULT Restart();
  void ForgetDecoding(int64_t nextPosition);
  HRESULT DecodeFrame();
  HRESULT DropBefore(int64_t position, PcmBlock& block);
  int64_t PositionOf(int64_t pts) const;
  int64_t TimestampOf(int64_t position) const;

  MediaInput& input_;
  OutputDecoder& decoder_;
  AvPacketPtr packet_;
  AvFramePtr frame_;
  bool bFrameHeld_ = false; // frame_ holds a decoded frame not yet converted
  bool bBlockHeld_ = false; // the converter holds the block Next returns first
  int64_t framePosition_ = 0;
  int64_t nextPosition_ = 0; // negative: not known until a frame has a timestamp
  bool bDraining_ = false;
  bool bDecoderEnded_ = false;
  bool bConverterDrained_ = false;
  // The timestamp of frame 0, learned when decoding from the start.
  int64_t originPts_ = AV_NOPTS_VALUE;
};

} // namespace trackfuse::wm
