#include "platform/wm/MediaInput.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace trackfuse::wm {

namespace {

// Damaged stretches make the demuxer report errors it then reads past; only
// this many in a row without a packet mean it cannot go on.
constexpr int kMaxReadErrorsInARow = 64;

} // namespace

HRESULT MediaInput::Open(const std::string& sPathUtf8) {
  // The file protocol and nothing else: a path is never taken for a URL, and
  // playlists inside a file cannot reach out to the network.
  path_ = sPathUtf8;
  url_ = "file:" + sPathUtf8;
  return Reopen();
}

HRESULT MediaInput::Reopen() {
  format_.reset();
  bHasRead_ = false;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const int r = avformat_open_input(&raw, url_.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (r < 0) return NS_E_FILE_OPEN_FAILED;
  AvFormatInputPtr opened(raw);
  if (avformat_find_stream_info(opened.get(), nullptr) < 0) return NS_E_FILE_OPEN_FAILED;
  format_ = std::move(opened);
  if (kept_ >= 0) KeepOnly(kept_);
  return S_OK;
}

void MediaInput::KeepOnly(int index) {
  kept_ = index;
  for (unsigned i = 0; i < format_->nb_streams; ++i)
    format_->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

HRESULT MediaInput::ReadPacket(int index, AVPacket& packet) {
  int nErrors = 0;
  for (;;) {
    av_packet_unref(&packet);
    const int r = av_read_frame(format_.get(), &packet);
    bHasRead_ = true;
    if (r == AVERROR_EOF) return NS_E_NO_MORE_SAMPLES;
    if (r < 0) {
      if (format_->pb && avio_feof(format_->pb)) return NS_E_NO_MORE_SAMPLES;
      if (r == AVERROR(EAGAIN) || ++nErrors < kMaxReadErrorsInARow) continue;
      return E_FAIL;
    }
    nErrors = 0;
    if (packet.stream_index == index) return S_OK;
  }
}

bool MediaInput::SeekBefore(int index, int64_t timestamp) {
  bHasRead_ = true;
  return av_seek_frame(format_.get(), index, timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
}

uint64_t MediaInput::Duration100ns() const {
  const int64_t d = format_->duration;
  if (d == AV_NOPTS_VALUE || d <= 0) return 0;
  return static_cast<uint64_t>(av_rescale(d, 10'000'000, AV_TIME_BASE));
}

} // namespace trackfuse::wm
