#pragma once
// 16-bit PCM at a coded record's rate and channels to that record, through a
// libavcodec encoder: one encoder frame of PCM is a source block, the
// encoder state carries across calls, END pads the last partial frame with
// silence (or hands it over short where the encoder takes that) and drains
// the encoder. Packets that do not fit the caller's buffer are held for the
// next call.

#include <memory>
#include <vector>

#include "platform/acm/AcmCodec.h"
#include "platform/acm/ffmpeg/CodedFormatDescriptor.h"
#include "platform/acm/ffmpeg/OutputFifo.h"
#include "platform/acm/ffmpeg/SampleFormatConverter.h"
#include "platform/common/FfmpegHandles.h"

namespace trackfuse {

class FfmpegEncodeCodec final : public IAcmCodec {
public:
  // Null when FFmpeg has no such encoder or will not open it for the record.
  static std::unique_ptr<FfmpegEncodeCodec>
  Create(const WAVEFORMATEX& dst, std::shared_ptr<const CodedFormatDescriptor> descriptor);

  uint64_t MaxDestinationBytes(uint64_t cbSource) const override;
  uint64_t MaxSourceBytes(uint64_t cbDestination) const override;
  MMRESULT Convert(AcmConvertIo& io, uint32_t fdwConvert) override;
  uint32_t SourceBlockBytes() const override;
  bool HasPendingOutput() const override { return !fifo_.Empty(); }
  void Reset() override;

private:
  FfmpegEncodeCodec(const WAVEFORMATEX& dst,
                    std::shared_ptr<const CodedFormatDescriptor> descriptor,
                    const AVCodec* encoder);

  // Opens a fresh encoder context; the first time also sets up the frame
  // and the sample converter.
  bool OpenEncoder();
  // Encodes nSamples frames of interleaved PCM (fewer than a frame only at
  // the end) and delivers the packets that come out.
  bool EncodeFrame(const uint8_t* pbPcm, uint32_t nSamples, AcmConvertIo& io);
  // Ends the signal: the encoder gives up what it holds.
  bool Drain(AcmConvertIo& io);
  bool ReceivePackets(AcmConvertIo& io);

  std::vector<uint8_t> record_; // the target record with its extra bytes
  std::shared_ptr<const CodedFormatDescriptor> descriptor_;
  const AVCodec* encoder_;
  EncodeGeometry geometry_;
  uint32_t cbPcmFrame_;
  uint32_t nFrameSamples_ = 0; // samples per channel of one encoder frame
  bool bVariableFrames_ = false;
  bool bShortLastFrame_ = false;
  AvCodecContextPtr context_;
  AvFramePtr frame_;
  AvPacketPtr packet_;
  std::unique_ptr<SampleFormatConverter> converter_;
  OutputFifo fifo_;
  int64_t nextPts_ = 0;
  bool bFramesSent_ = false; // since the encoder was opened
  bool bDrained_ = false;    // END given: the encoder takes nothing more
};

} // namespace trackfuse
