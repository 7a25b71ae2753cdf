#pragma once
// Owning handles for the FFmpeg objects the stand-ins keep: each is
// freed with its own library call.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace trackfuse {

struct AvCodecContextFree {
  void operator()(AVCodecContext* p) const noexcept { avcodec_free_context(&p); }
};
struct AvFrameFree {
  void operator()(AVFrame* p) const noexcept { av_frame_free(&p); }
};
struct AvPacketFree {
  void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
struct AvParserClose {
  void operator()(AVCodecParserContext* p) const noexcept { av_parser_close(p); }
};
struct SwrFree {
  void operator()(SwrContext* p) const noexcept { swr_free(&p); }
};

// A demuxer opened with avformat_open_input.
struct AvFormatInputClose {
  void operator()(AVFormatContext* p) const noexcept { avformat_close_input(&p); }
};
// A muxer's context with the output it opened: closed, then freed.
struct AvMuxerContextFree {
  void operator()(AVFormatContext* p) const noexcept {
    if (p->pb && !(p->oformat->flags & AVFMT_NOFILE)) avio_closep(&p->pb);
    avformat_free_context(p);
  }
};

struct AvAudioFifoFree {
  void operator()(AVAudioFifo* p) const noexcept { av_audio_fifo_free(p); }
};

using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextFree>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFree>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketFree>;
using AvParserPtr = std::unique_ptr<AVCodecParserContext, AvParserClose>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using AvFormatInputPtr = std::unique_ptr<AVFormatContext, AvFormatInputClose>;
using AvMuxerContextPtr = std::unique_ptr<AVFormatContext, AvMuxerContextFree>;
using AvAudioFifoPtr = std::unique_ptr<AVAudioFifo, AvAudioFifoFree>;

} // namespace trackfuse
