#pragma once
// The writer's input PCM (8-bit unsigned or 16-bit, any listed rate and
// channel count) to the encoder's planar float at its own rate and channels,
// gathered until the encoder takes whole frames.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/acm/mmreg.h"
#include "platform/common/FfmpegHandles.h"

namespace trackfuse::wm {

class PcmInputConverter {
public:
  // Null when libswresample will not convert between the two.
  static std::unique_ptr<PcmInputConverter> Create(const WAVEFORMATEX& input, int nOutputRate,
                                                   int nOutputChannels);

  // Converts nFrames sample frames of interleaved input.
  bool Push(const uint8_t* pbPcm, uint32_t nFrames);
  // The end of the input: what the resampler holds back comes out.
  bool Flush();
  // Converted samples not yet taken, planar float.
  AVAudioFifo* Output() const { return fifo_.get(); }

private:
  PcmInputConverter(SwrPtr swr, AvAudioFifoPtr fifo, uint32_t cbInputFrame, int nOutputChannels);
  // Runs the resampler on nFrames of input (none: drains it) into the queue.
  bool Convert(const uint8_t* pbPcm, int nFrames);

  SwrPtr swr_;
  uint32_t cbInputFrame_;
  AvAudioFifoPtr fifo_;
  std::vector<std::vector<float>> planes_; // scratch, reused
  std::vector<uint8_t*> planePointers_;
};

} // namespace trackfuse::wm
