#pragma once
// A coded record to 16-bit PCM at the record's own rate and channels,
// through a libavcodec decoder: whole blocks (or parsed frames) are decoded
// as they come, the decoder state carries across calls, END decodes the
// short last block and drains the decoder. Output that does not fit the
// caller's buffer is held for the next call.

#include <memory>
#include <vector>

#include "platform/acm/AcmCodec.h"
#include "platform/acm/ffmpeg/CodedFormatDescriptor.h"
#include "platform/acm/ffmpeg/OutputFifo.h"
#include "platform/acm/ffmpeg/SampleFormatConverter.h"
#include "platform/common/FfmpegHandles.h"

namespace trackfuse {

class FfmpegDecodeCodec final : public IAcmCodec {
public:
  // Null when FFmpeg has no such decoder or will not open it for the record.
  static std::unique_ptr<FfmpegDecodeCodec> Create(const WAVEFORMATEX& src, AVCodecID decoderId,
                                                   const DecodeGeometry& geometry);

  uint64_t MaxDestinationBytes(uint64_t cbSource) const override;
  uint64_t MaxSourceBytes(uint64_t cbDestination) const override;
  MMRESULT Convert(AcmConvertIo& io, uint32_t fdwConvert) override;
  uint32_t SourceBlockBytes() const override { return geometry_.cbBlock; }
  bool HasPendingOutput() const override { return !fifo_.Empty(); }
  void Reset() override;

private:
  FfmpegDecodeCodec(const WAVEFORMATEX& src, const DecodeGeometry& geometry,
                    AvCodecContextPtr context);

  // Takes coded bytes: whole blocks as packets, or through the parser.
  void Feed(const uint8_t* pb, size_t cb, AcmConvertIo& io);
  void FeedParser(const uint8_t* pb, size_t cb, AcmConvertIo& io);
  // One packet to the decoder (null: drain it) and every frame it gives.
  void Decode(const uint8_t* pb, int cb, AcmConvertIo& io);
  void Deliver(const AVFrame& frame, AcmConvertIo& io);
  // Decodes what the ended signal still holds and readies a new one.
  void EndSignal(const uint8_t* pbTail, size_t cbTail, AcmConvertIo& io);
  bool ResetParser();

  DecodeGeometry geometry_;
  uint32_t nSamplesPerSec_;
  int nChannels_;
  uint32_t cbPcmFrame_;
  AvCodecContextPtr context_;
  AvParserPtr parser_; // parsed streams only
  AvFramePtr frame_;
  AvPacketPtr packet_;
  std::unique_ptr<SampleFormatConverter> converter_; // for frames not in interleaved 16-bit
  AVSampleFormat converterFrom_ = AV_SAMPLE_FMT_NONE;
  std::vector<uint8_t> pcm_;     // one frame as interleaved 16-bit
  std::vector<uint8_t> staging_; // parser input, with the zeroed padding FFmpeg reads ahead
  OutputFifo fifo_;
};

} // namespace trackfuse
