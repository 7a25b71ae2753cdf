#pragma once
// PCM in, a WMA file out: the input converted to the chosen format, encoded
// by FFmpeg's WMA encoder and muxed into ASF. Packet times count the
// samples encoded. The encoder is made before the file is touched.

#include <memory>

#include "platform/acm/mmreg.h"
#include "platform/common/FfmpegHandles.h"
#include "platform/common/OutputFile.h"
#include "platform/wm/AsfFileMuxer.h"
#include "platform/wm/PcmInputConverter.h"
#include "platform/wm/WmaCodecs.h"

namespace trackfuse::wm {

class WmaFileEncoder {
public:
  // The encoder and the converter; null when either cannot be had.
  static std::unique_ptr<WmaFileEncoder> Create(const WmaCodec& codec, const WmaFormat& format,
                                                const WAVEFORMATEX& input);

  // Writes the header into the empty file, which outlives this; false when
  // it cannot (the file's Fault() tells a failed write).
  bool Start(OutputFile& file);

  // Whole sample frames of input PCM.
  bool Write(const uint8_t* pbPcm, uint32_t nFrames);
  // Encodes what is left (the last frame padded with silence), drains the
  // encoder and writes the trailer; after a failure the file is finished
  // from what it holds. False when the file is not whole.
  bool Finish();

private:
  WmaFileEncoder(AvCodecContextPtr encoder, std::unique_ptr<PcmInputConverter> converter,
                 AvFramePtr frame, AvPacketPtr packet);

  // Encodes whole frames from the converter's queue; at the end also the
  // last short one.
  bool EncodeQueued(bool bEnd);
  // Decoders drop their first frame's output (their start-up delay), but
  // FFmpeg's WMA encoder puts the first input there: a frame of silence goes
  // first, so the input's first samples are heard.
  bool Prime();
  bool EncodeSilentFrame();
  bool SendFrame(AVFrame* frame);

  AvCodecContextPtr encoder_;
  std::unique_ptr<PcmInputConverter> converter_;
  AvFramePtr frame_;
  AvPacketPtr packet_;
  std::unique_ptr<AsfFileMuxer> muxer_;
  int64_t nextFramePts_ = 0;
  int64_t nextPacketPts_ = 0;
};

} // namespace trackfuse::wm
