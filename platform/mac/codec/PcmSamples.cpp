/*
 * Converts interleaved little-endian PCM to one int32 run per channel and back, and tests raw PCM
 * for silence or equal channels. Split and Join walk one channel at a time, stepping a whole block
 * between samples. A zero sample is byte 0x80 at 8 bits and zero bytes otherwise, and the silence
 * methods rely on the same rule.
 */
#include "platform/mac/codec/PcmSamples.h"

#include <algorithm>
#include <cstring>

namespace trackfuse::ape {

namespace {

constexpr uint8_t kSilentByte8 = 0x80;

} // namespace

void PcmSamples::Split(const uint8_t* pcm, size_t blocks, int32_t* const* planes) const {
  for (int c = 0; c < channels_; ++c) {
    const uint8_t* in = pcm + c * bytesPerSample_;
    int32_t* out = planes[c];
    const size_t stride = BlockBytes();
    switch (bytesPerSample_) {
    case 1:
      for (size_t i = 0; i < blocks; ++i, in += stride)
        out[i] = int32_t{in[0]} - kSilentByte8;
      break;
    case 2:
      for (size_t i = 0; i < blocks; ++i, in += stride)
        out[i] = static_cast<int16_t>(in[0] | (in[1] << 8));
      break;
    default:
      // Moves the 24 bits to the top so that the arithmetic shift back copies the sign: bytes 00
      // 00 80 become 0x80000000, then -8388608.
      for (size_t i = 0; i < blocks; ++i, in += stride)
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(in[0] | (in[1] << 8) | (in[2] << 16))
                                      << 8) >>
                 8;
      break;
    }
  }
}

void PcmSamples::Join(const int32_t* const* planes, size_t blocks, uint8_t* pcm) const {
  for (int c = 0; c < channels_; ++c) {
    uint8_t* out = pcm + c * bytesPerSample_;
    const int32_t* in = planes[c];
    const size_t stride = BlockBytes();
    for (size_t i = 0; i < blocks; ++i, out += stride) {
      // Unsigned, so a negative sample's low bytes come out in two's complement: -2 at 16 bits
      // gives FE FF.
      const uint32_t value =
          static_cast<uint32_t>(in[i]) + (bytesPerSample_ == 1 ? kSilentByte8 : 0);
      for (int b = 0; b < bytesPerSample_; ++b)
        out[b] = static_cast<uint8_t>(value >> (8 * b));
    }
  }
}

void PcmSamples::FillSilence(uint8_t* pcm, size_t blocks) const {
  std::memset(pcm, bytesPerSample_ == 1 ? kSilentByte8 : 0, blocks * BlockBytes());
}

bool PcmSamples::IsSilent(const uint8_t* pcm, size_t blocks) const {
  const uint8_t silent = bytesPerSample_ == 1 ? kSilentByte8 : 0;
  return std::all_of(pcm, pcm + blocks * BlockBytes(), [silent](uint8_t b) { return b == silent; });
}

bool PcmSamples::ChannelsMatch(const uint8_t* pcm, size_t blocks) const {
  const size_t sampleBytes = static_cast<size_t>(bytesPerSample_);
  // Comparing with channel 0 alone is enough for equality; one channel or no blocks gives true.
  for (size_t i = 0; i < blocks; ++i, pcm += BlockBytes())
    for (int c = 1; c < channels_; ++c)
      if (std::memcmp(pcm, pcm + c * sampleBytes, sampleBytes) != 0) return false;
  return true;
}

} // namespace trackfuse::ape
