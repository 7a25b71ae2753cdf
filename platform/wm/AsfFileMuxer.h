#pragma once
// An ASF file of one audio stream written by libavformat's muxer, with no
// metadata of its own (the header descriptions are written afterwards).

#include <memory>
#include <string>

#include "platform/common/FfmpegHandles.h"

namespace trackfuse::wm {

class AsfFileMuxer {
public:
  // Creates the file and writes its header for the encoder's stream; null
  // when the file cannot be created or the header written (the file is then
  // removed again).
  static std::unique_ptr<AsfFileMuxer> Create(const std::string& sPathUtf8,
                                              const AVCodecContext& encoder);
  ~AsfFileMuxer();
  AsfFileMuxer(const AsfFileMuxer&) = delete;
  AsfFileMuxer& operator=(const AsfFileMuxer&) = delete;

  // One encoded packet, its times in the encoder's time base.
  bool Write(AVPacket& packet);
  // The trailer, written out and the file closed; false when any of it
  // failed.
  bool Finish();
  // Closes the file and removes it: for a start that failed.
  void Discard();

private:
  AsfFileMuxer(AvMuxerContextPtr context, AVRational encoderTimeBase, std::string sPathUtf8);

  AvMuxerContextPtr context_;
  std::string sPath_;
  AVRational encoderTimeBase_;
};

} // namespace trackfuse::wm
