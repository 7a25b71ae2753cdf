#pragma once
// An ASF file of one audio stream written by libavformat's muxer into a
// OutputFile, with no metadata of its own (the header descriptions are written
// afterwards). Packets reach the file as they are made; about once a second
// of audio the header is set to the packets on disk, so that a run killed
// on the way leaves a file that reads up to then. After a failed write the
// file is finished from what it holds.

#include <memory>
#include <optional>

#include "platform/common/FfmpegHandles.h"
#include "platform/common/OutputFile.h"
#include "platform/wm/AsfHeaderTally.h"

namespace trackfuse::wm {

class AsfFileMuxer {
public:
  // Writes the header for the encoder's stream into the empty file; null
  // when it cannot be written (the file's Fault() tells a failed write).
  static std::unique_ptr<AsfFileMuxer> Create(OutputFile& file, const AVCodecContext& encoder);
  ~AsfFileMuxer();
  AsfFileMuxer(const AsfFileMuxer&) = delete;
  AsfFileMuxer& operator=(const AsfFileMuxer&) = delete;

  // Everything written so far reached the file.
  bool Healthy() const;
  // One encoded packet, its times in the encoder's time base.
  bool Write(AVPacket& packet);
  // The trailer written; after a failure instead the partial packet cut off
  // and the header set to the whole ones. False when any write failed.
  bool Finish();

private:
  struct AvioContextFree {
    void operator()(AVIOContext* p) const noexcept;
  };
  // The output is the OutputFile's, not the context's to close.
  struct MuxerContextFree {
    void operator()(AVFormatContext* p) const noexcept { avformat_free_context(p); }
  };
  using AvioContextPtr = std::unique_ptr<AVIOContext, AvioContextFree>;
  using MuxerContextPtr = std::unique_ptr<AVFormatContext, MuxerContextFree>;

  AsfFileMuxer(OutputFile& file, const AVCodecContext& encoder);
  bool Open(const AVCodecContext& encoder);
  // The header set to the packets that reached the file.
  bool Refresh();
  void FinishFromDisk();

  OutputFile& file_;
  AvioContextPtr io_; // outlives the context that writes through it
  MuxerContextPtr context_;
  std::optional<AsfHeaderTally> tally_;
  AVRational encoderTimeBase_;
  int64_t ticksPerSecond_;
  uint64_t cnsFrame_; // a packet's length, 100 ns
  int64_t nextRefreshPts_;
};

} // namespace trackfuse::wm
