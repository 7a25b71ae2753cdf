/*
 * Turns PCM into WMA packets in an ASF file, one encoder frame at a time. Create builds the
 * encoder, converter and reusable frame and packet without touching a file; Start adds the muxer
 * and sends a silent frame, and must succeed before Write. Input then passes through the
 * converter's queue into the shared frame, and SendFrame hands each resulting packet to the muxer.
 * Finish flushes those stages in the same order.
 */
#include "platform/wm/WmaFileEncoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace trackfuse::wm {

std::unique_ptr<WmaFileEncoder>
WmaFileEncoder::Create(const WmaCodec& codec, const WmaFormat& format, const WAVEFORMATEX& input) {
  const AVCodec* wma = avcodec_find_encoder_by_name(codec.encoderName);
  if (!wma) return nullptr;
  AvCodecContextPtr encoder(avcodec_alloc_context3(wma));
  AvFramePtr frame(av_frame_alloc());
  AvPacketPtr packet(av_packet_alloc());
  if (!encoder || !frame || !packet) return nullptr;
  encoder->sample_rate = static_cast<int>(format.sampleRate);
  av_channel_layout_default(&encoder->ch_layout, format.channels);
  encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
  encoder->bit_rate = format.bitrate;
  encoder->time_base = AVRational{1, encoder->sample_rate};
  // Must be set before opening: codec setup data then goes into the context's extradata, not into
  // the packets.
  encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The frame size is known only once the encoder is open, and the frame buffer, queue reads and
  // packet times all depend on it.
  if (avcodec_open2(encoder.get(), wma, nullptr) < 0 || encoder->frame_size <= 0) return nullptr;

  frame->format = encoder->sample_fmt;
  frame->sample_rate = encoder->sample_rate;
  frame->nb_samples = encoder->frame_size;
  if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0 ||
      av_frame_get_buffer(frame.get(), 0) < 0)
    return nullptr;
  auto converter = PcmInputConverter::Create(input, encoder->sample_rate, format.channels);
  if (!converter) return nullptr;

  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<WmaFileEncoder>(new WmaFileEncoder(
      std::move(encoder), std::move(converter), std::move(frame), std::move(packet)));
}

bool WmaFileEncoder::Start(OutputFile& file) {
  muxer_ = AsfFileMuxer::Create(file, *encoder_);
  return muxer_ && Prime();
}

WmaFileEncoder::WmaFileEncoder(AvCodecContextPtr encoder,
                               std::unique_ptr<PcmInputConverter> converter, AvFramePtr frame,
                               AvPacketPtr packet)
    : encoder_(std::move(encoder)), converter_(std::move(converter)), frame_(std::move(frame)),
      packet_(std::move(packet)) {}

bool WmaFileEncoder::Prime() {
  // With 2048-sample frames the silent packet gets time -2048 and the first packet of input gets
  // 0.
  nextPacketPts_ = -encoder_->frame_size;
  return EncodeSilentFrame();
}

bool WmaFileEncoder::Write(const uint8_t* pbPcm, uint32_t nFrames) {
  return converter_->Push(pbPcm, nFrames) && EncodeQueued(false);
}

bool WmaFileEncoder::Finish() {
  if (!muxer_) return false;
  // After a failure nothing more is encoded; the file is finished all the
  // same, as whole as it can be, and the result still tells it is not.
  const bool bEncoded =
      muxer_->Healthy() && converter_->Flush() && EncodeQueued(true) && SendFrame(nullptr);
  const bool bFinished = muxer_->Finish();
  return bEncoded && bFinished;
}

bool WmaFileEncoder::EncodeQueued(bool bEnd) {
  AVAudioFifo* queue = converter_->Output();
  const int nFrameSamples = encoder_->frame_size;
  // With 5000 samples queued and frames of 2048, two frames go out and 904 samples wait; at the
  // end those 904 go out with 1144 of silence.
  while (av_audio_fifo_size(queue) >= nFrameSamples || (bEnd && av_audio_fifo_size(queue) > 0)) {
    // The encoder may still hold a reference to the buffer sent last, so it must not be
    // overwritten in place.
    if (av_frame_make_writable(frame_.get()) < 0) return false;
    const int nRead =
        av_audio_fifo_read(queue, reinterpret_cast<void**>(frame_->extended_data), nFrameSamples);
    if (nRead <= 0) return false;
    // The encoder takes whole frames only: the last one is padded.
    if (nRead < nFrameSamples)
      av_samples_set_silence(frame_->extended_data, nRead, nFrameSamples - nRead,
                             frame_->ch_layout.nb_channels, encoder_->sample_fmt);
    if (!SendFrame(frame_.get())) return false;
  }
  return true;
}

bool WmaFileEncoder::EncodeSilentFrame() {
  if (av_frame_make_writable(frame_.get()) < 0) return false;
  av_samples_set_silence(frame_->extended_data, 0, encoder_->frame_size,
                         frame_->ch_layout.nb_channels, encoder_->sample_fmt);
  return SendFrame(frame_.get());
}

bool WmaFileEncoder::SendFrame(AVFrame* frame) {
  // A null frame carries no time: it tells the encoder that input has ended.
  if (frame) frame->pts = nextFramePts_, nextFramePts_ += frame->nb_samples;
  if (avcodec_send_frame(encoder_.get(), frame) < 0) return false;
  for (;;) {
    const int received = avcodec_receive_packet(encoder_.get(), packet_.get());
    // EAGAIN means the encoder wants more input, EOF that it is drained; neither is a failure.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return false;
    // One packet per frame: its time is the samples before it, the priming
    // frame's before zero.
    packet_->pts = packet_->dts = nextPacketPts_;
    packet_->duration = encoder_->frame_size;
    nextPacketPts_ += encoder_->frame_size;
    const bool bWritten = muxer_->Write(*packet_);
    // Released before the result is checked, so a failed write leaves no data in the reused
    // packet.
    av_packet_unref(packet_.get());
    if (!bWritten) return false;
  }
}

} // namespace trackfuse::wm
