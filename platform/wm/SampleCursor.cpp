#include "platform/wm/SampleCursor.h"

namespace trackfuse::wm {

namespace {

// How far before the asked frame a seek lands, so the decoder has settled
// (overlapped transforms, MP3's bit reservoir) when that frame comes; later
// ones are tried when the container's timestamps put the landing too late.
constexpr double kPrerollSeconds[] = {0.25, 1.0, 4.0};
// Errors in a row from a decoder that takes no further packet mean it is stuck.
constexpr int kMaxDecodeErrorsInARow = 256;

} // namespace

SampleCursor::SampleCursor(MediaInput& input, OutputDecoder& decoder)
    : input_(input), decoder_(decoder), packet_(av_packet_alloc()), frame_(av_frame_alloc()) {}

void SampleCursor::ForgetDecoding(int64_t nextPosition) {
  decoder_.Flush();
  av_frame_unref(frame_.get());
  bFrameHeld_ = bBlockHeld_ = false;
  bDraining_ = bDecoderEnded_ = bConverterDrained_ = false;
  nextPosition_ = nextPosition;
}

HRESULT SampleCursor::Restart() {
  if (input_.HasRead()) {
    const HRESULT hr = input_.Reopen();
    if (!Succeeded(hr)) return E_FAIL;
  }
  ForgetDecoding(0);
  return S_OK;
}

int64_t SampleCursor::PositionOf(int64_t pts) const {
  const int64_t position = av_rescale_q(pts - originPts_, decoder_.TimeBase(),
                                        AVRational{1, int(decoder_.SampleRate())});
  return position < 0 ? 0 : position;
}

int64_t SampleCursor::TimestampOf(int64_t position) const {
  return originPts_ +
         av_rescale_q(position, AVRational{1, int(decoder_.SampleRate())}, decoder_.TimeBase());
}

HRESULT SampleCursor::DecodeFrame() {
  int nErrors = 0;
  while (!bDecoderEnded_) {
    const int r = decoder_.ReceiveFrame(*frame_);
    if (r == 0) {
      const int64_t pts =
          frame_->pts != AV_NOPTS_VALUE ? frame_->pts : frame_->best_effort_timestamp;
      if (nextPosition_ < 0) {
        // After a seek only a timestamp tells where the decoder stands.
        if (pts == AV_NOPTS_VALUE) {
          av_frame_unref(frame_.get());
          continue;
        }
        nextPosition_ = PositionOf(pts);
      } else if (originPts_ == AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE) {
        originPts_ = pts - av_rescale_q(nextPosition_, AVRational{1, int(decoder_.SampleRate())},
                                        decoder_.TimeBase());
      }
      framePosition_ = nextPosition_;
      bFrameHeld_ = true;
      return S_OK;
    }
    if (r == AVERROR_EOF) break;
    if (r != AVERROR(EAGAIN)) {
      // A damaged frame is skipped, as players do.
      if (++nErrors > kMaxDecodeErrorsInARow) return E_FAIL;
      continue;
    }
    nErrors = 0;
    if (bDraining_) break;
    const HRESULT hr = input_.ReadPacket(decoder_.StreamIndex(), *packet_);
    if (hr == NS_E_NO_MORE_SAMPLES) {
      bDraining_ = true;
      decoder_.SendPacket(nullptr);
    } else if (!Succeeded(hr)) {
      return hr;
    } else {
      decoder_.SendPacket(packet_.get()); // a refused packet is damaged: skipped
    }
  }
  bDecoderEnded_ = true;
  return NS_E_NO_MORE_SAMPLES;
}

HRESULT SampleCursor::Next(PcmBlock& block) {
  PcmConverter& converter = decoder_.Converter();
  if (bBlockHeld_) {
    bBlockHeld_ = false;
  } else {
    for (;;) {
      if (!bFrameHeld_) {
        const HRESULT hr = DecodeFrame();
        if (hr == NS_E_NO_MORE_SAMPLES && !bConverterDrained_ && nextPosition_ >= 0) {
          // What a resampler still holds belongs after the last frame.
          bConverterDrained_ = true;
          framePosition_ = nextPosition_;
          if (converter.Convert(nullptr) && converter.FrameCount() > 0) break;
        }
        if (!Succeeded(hr)) return hr;
      }
      bFrameHeld_ = false;
      const bool bConverted = converter.Convert(frame_.get());
      av_frame_unref(frame_.get());
      if (bConverted && converter.FrameCount() > 0) break;
    }
    nextPosition_ = framePosition_ + converter.FrameCount();
  }
  block.position = framePosition_;
  block.frames = converter.FrameCount();
  block.bytes = &converter.Bytes();
  return S_OK;
}

HRESULT SampleCursor::DropBefore(int64_t position, PcmBlock& block) {
  while (block.position + block.frames <= position) {
    const HRESULT hr = Next(block);
    if (!Succeeded(hr)) return hr == NS_E_NO_MORE_SAMPLES ? S_OK : hr;
  }
  bBlockHeld_ = true;
  return S_OK;
}

HRESULT SampleCursor::SeekTo(int64_t position) {
  if (position <= 0) return Restart();
  HRESULT hr = S_OK;
  PcmBlock block;
  if (originPts_ == AV_NOPTS_VALUE) {
    // The first block from the start fixes where frame 0 stands.
    hr = Restart();
    if (Succeeded(hr)) hr = Next(block);
    if (hr == NS_E_NO_MORE_SAMPLES) return S_OK;
    if (!Succeeded(hr)) return hr;
    if (originPts_ == AV_NOPTS_VALUE || block.position + block.frames > position)
      return DropBefore(position, block);
  }
  for (const double preroll : kPrerollSeconds) {
    const int64_t landing = position - static_cast<int64_t>(preroll * decoder_.SampleRate());
    if (landing <= 0 || !input_.SeekBefore(decoder_.StreamIndex(), TimestampOf(landing))) break;
    ForgetDecoding(-1);
    hr = Next(block);
    if (hr == NS_E_NO_MORE_SAMPLES) continue; // landed past the end: estimates were off
    if (!Succeeded(hr)) return hr;
    if (block.position <= position) return DropBefore(position, block);
  }
  // Decoding from the start always gets there.
  hr = Restart();
  if (!Succeeded(hr)) return hr;
  hr = Next(block);
  if (hr == NS_E_NO_MORE_SAMPLES) return S_OK;
  if (!Succeeded(hr)) return hr;
  return DropBefore(position, block);
}

} // namespace trackfuse::wm
