/*
 * Resamples interleaved integer PCM to planar float and queues it, so an encoder can take frames
 * of its own size whatever the size of the input blocks. Pushed blocks are cut into steps, each
 * converted into reusable scratch planes and appended to the queue. Flush belongs after the last
 * push, to bring out the tail the resampler still holds.
 */
#include "platform/wm/PcmInputConverter.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace trackfuse::wm {

std::unique_ptr<PcmInputConverter> PcmInputConverter::Create(const WAVEFORMATEX& input,
                                                             int nOutputRate, int nOutputChannels) {
  if ((input.wBitsPerSample != 8 && input.wBitsPerSample != 16) || !SaneRateAndChannels(input) ||
      nOutputChannels < 1 || nOutputRate < 1)
    return nullptr;
  const AVSampleFormat from = input.wBitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
  AVChannelLayout inLayout, outLayout;
  av_channel_layout_default(&inLayout, input.nChannels);
  av_channel_layout_default(&outLayout, nOutputChannels);
  SwrContext* raw = nullptr;
  const int allocated =
      swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLTP, nOutputRate, &inLayout, from,
                          static_cast<int>(input.nSamplesPerSec), 0, nullptr);
  // The resampler has its own copies of both layouts by now, so they are released on success and
  // failure alike.
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  SwrPtr swr(raw);
  if (allocated < 0 || !swr || swr_init(swr.get()) < 0) return nullptr;
  // 4096 samples is only the starting room; av_audio_fifo_write enlarges the queue when needed.
  AvAudioFifoPtr fifo(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, nOutputChannels, 4096));
  if (!fifo) return nullptr;
  // 16-bit stereo gives 2 * (16 / 8) = 4 bytes per sample frame, the stride Push advances by.
  const uint32_t cbInputFrame = uint32_t{input.nChannels} * (input.wBitsPerSample / 8);
  return std::unique_ptr<PcmInputConverter>(
      new PcmInputConverter(std::move(swr), std::move(fifo), cbInputFrame, nOutputChannels));
}

// planes_ is declared before planePointers_, so its size is already set when the pointers are
// counted; keep that order.
PcmInputConverter::PcmInputConverter(SwrPtr swr, AvAudioFifoPtr fifo, uint32_t cbInputFrame,
                                     int nOutputChannels)
    : swr_(std::move(swr)), cbInputFrame_(cbInputFrame), fifo_(std::move(fifo)),
      planes_(static_cast<size_t>(nOutputChannels)), planePointers_(planes_.size()) {}

bool PcmInputConverter::Push(const uint8_t* pbPcm, uint32_t nFrames) {
  // Bounded steps keep the scratch planes small whatever the block size.
  constexpr uint32_t kStep = 16384;
  for (uint32_t done = 0; done < nFrames;) {
    // 40,000 frames go through as 16,384, 16,384 and 7,232. If a step fails, the output of the
    // earlier ones stays in the queue.
    const uint32_t n = std::min(kStep, nFrames - done);
    if (!Convert(pbPcm + size_t{done} * cbInputFrame_, static_cast<int>(n))) return false;
    done += n;
  }
  return true;
}

bool PcmInputConverter::Flush() { return Convert(nullptr, 0); }

bool PcmInputConverter::Convert(const uint8_t* pbPcm, int nFrames) {
  const int nRoom = swr_get_out_samples(swr_.get(), nFrames);
  if (nRoom < 0) return false;
  // Planes grow but never shrink. The pointers are taken anew on each call because a resize may
  // move the samples.
  for (size_t c = 0; c < planes_.size(); ++c) {
    if (planes_[c].size() < static_cast<size_t>(nRoom))
      planes_[c].resize(static_cast<size_t>(nRoom));
    planePointers_[c] = reinterpret_cast<uint8_t*>(planes_[c].data());
  }
  const uint8_t* in[] = {pbPcm};
  // A null input tells libswresample to drain; passing in with a null plane would not say the
  // same.
  const int nOut =
      swr_convert(swr_.get(), planePointers_.data(), nRoom, pbPcm ? in : nullptr, nFrames);
  if (nOut < 0) return false;
  if (nOut == 0) return true;
  // Writing fewer samples than were converted would leave a gap in the sound, so it counts as
  // failure.
  return av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planePointers_.data()), nOut) ==
         nOut;
}

} // namespace trackfuse::wm
