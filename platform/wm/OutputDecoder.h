#pragma once
// The decoder of one audio stream and the PCM formats its output offers: the
// stream's own rate and channels, 8-bit (format 0) or 16-bit (format 1).

#include <cstdint>
#include <memory>

#include "platform/common/FfmpegHandles.h"
#include "platform/wm/PcmConverter.h"
#include "platform/wm/wmsdk.h"

namespace trackfuse::wm {

class OutputDecoder {
public:
  // Null when no decoder opens for the stream or its format cannot be PCM.
  static std::unique_ptr<OutputDecoder> Create(const AVStream& stream);

  int StreamIndex() const { return streamIndex_; }
  uint32_t SampleRate() const { return nRate_; }
  uint16_t Channels() const { return nChannels_; }
  // The stream's time base, in which its packets are stamped.
  AVRational TimeBase() const { return timeBase_; }

  static constexpr uint32_t kFormatCount = 2;
  WAVEFORMATEX OfferedFormat(uint32_t nFormat) const;
  // Whether wfx is one of the offered formats.
  bool Offers(const WAVEFORMATEX& wfx) const;
  WAVEFORMATEX CurrentFormat() const;
  void SetBitsPerSample(uint16_t wBits) { converter_.SetBitsPerSample(wBits); }

  // Decoding: packets in (null to drain at the end), frames out, converted.
  // SendPacket is false when the decoder refused the packet (damaged).
  bool SendPacket(const AVPacket* packet);
  // 0 a frame, AVERROR(EAGAIN) a packet is needed, AVERROR_EOF drained, else
  // the frame was damaged.
  int ReceiveFrame(AVFrame& frame);
  PcmConverter& Converter() { return converter_; }
  // Forgets everything in flight (after a seek).
  void Flush();

private:
  OutputDecoder(int streamIndex, AvCodecContextPtr codec, uint32_t nRate, uint16_t nChannels,
                AVRational timeBase);

  int streamIndex_;
  AvCodecContextPtr codec_;
  uint32_t nRate_;
  uint16_t nChannels_;
  AVRational timeBase_;
  PcmConverter converter_;
};

} // namespace trackfuse::wm
