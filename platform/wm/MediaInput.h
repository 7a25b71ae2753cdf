#pragma once
// One media file opened for demuxing: its streams, its packets in file order
// and seeking within one stream. Local files only.

#include <cstdint>
#include <string>

#include "platform/common/FfmpegHandles.h"
#include "platform/wm/wmsdk.h"

namespace trackfuse::wm {

class MediaInput {
public:
  // NS_E_FILE_OPEN_FAILED when the file cannot be opened or probed.
  HRESULT Open(const std::string& sPathUtf8);
  // Opens the same file afresh: the surest way back to its first packet.
  HRESULT Reopen();

  const std::string& PathUtf8() const { return path_; }
  const AVFormatContext& Format() const { return *format_; }
  const AVStream& Stream(int index) const { return *format_->streams[index]; }
  int StreamCount() const { return static_cast<int>(format_->nb_streams); }

  // The next packet of stream index; packets of other streams are dropped.
  // S_OK, NS_E_NO_MORE_SAMPLES at the end, E_FAIL when reading cannot go on.
  HRESULT ReadPacket(int index, AVPacket& packet);
  // Makes the demuxer drop every other stream's packets early, for this
  // opening and later ones.
  void KeepOnly(int index);
  // Puts the demuxer at a key point at or before timestamp (stream time
  // base); false when the container cannot seek there.
  bool SeekBefore(int index, int64_t timestamp);

  // The file's length in 100-ns units; 0 when unknown.
  uint64_t Duration100ns() const;
  // Whether a packet has been read since the file was opened.
  bool HasRead() const { return bHasRead_; }

private:
  std::string path_;
  std::string url_;
  AvFormatInputPtr format_;
  bool bHasRead_ = false;
  int kept_ = -1;
};

} // namespace trackfuse::wm
