/*
 * Opens a media file, decodes one chosen output and cuts its PCM to the range asked for. Ranges
 * given in time or in another output's frames become frames of the chosen output, and StartRange
 * seeks the cursor there. NextSample then pulls blocks from the cursor, trims them to the range
 * and copies them into pooled buffers. Changing the format only clears bPositioned_, and the next
 * read does the seek. The cursor is null exactly when the file has no output that can be decoded.
 */
#include "platform/wm/ReaderSession.h"

#include <algorithm>
#include <cstring>

#include "platform/wm/HeaderAttributes.h"

namespace trackfuse::wm {

namespace {

constexpr int64_t k100nsPerSecond = 10'000'000;

int FirstAudioStream(const MediaInput& input) {
  for (int i = 0; i < input.StreamCount(); ++i)
    if (input.Stream(i).codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return i;
  return -1;
}

// The first frame at or after a time.
int64_t FrameAtOrAfter(uint64_t cns, uint32_t nRate) {
  // Rounds up so that the frame never starts before the time: at 44100 Hz, 1000001 units come to
  // 4410.004 frames and give 4411.
  return av_rescale_rnd(static_cast<int64_t>(std::min<uint64_t>(cns, INT64_MAX)), nRate,
                        k100nsPerSecond, AV_ROUND_UP);
}

} // namespace

HRESULT ReaderSession::Open(const std::string& sPathUtf8, std::unique_ptr<ReaderSession>& session) {
  std::unique_ptr<ReaderSession> opened(new ReaderSession);
  const HRESULT hr = opened->input_.Open(sPathUtf8);
  if (!Succeeded(hr)) return hr;
  MediaInput& input = opened->input_;
  // Streams without a decoder are left out, so an output's number can differ from its stream
  // index.
  for (int i = 0; i < input.StreamCount(); ++i)
    if (auto decoder = OutputDecoder::Create(input.Stream(i)))
      opened->outputs_.push_back(std::move(decoder));
  ReadHeaderAttributes(input, FirstAudioStream(input), opened->attributes_);
  if (!opened->outputs_.empty()) {
    input.KeepOnly(opened->outputs_[0]->StreamIndex());
    // The cursor keeps references to the input and the decoder. Both stay at their heap addresses
    // when the session pointer is moved below.
    opened->cursor_ = std::make_unique<SampleCursor>(input, *opened->outputs_[0]);
  }
  session = std::move(opened);
  return S_OK;
}

HRESULT ReaderSession::ChooseOutput(uint32_t nOutput, const WAVEFORMATEX& wfx) {
  OutputDecoder& output = *outputs_[nOutput];
  if (!output.Offers(wfx)) return NS_E_INVALID_INPUT_FORMAT;
  output.SetBitsPerSample(wfx.wBitsPerSample);
  // The range counts frames at the chosen output's rate, so it means nothing for another output
  // and is reset. With the same output it stays, and delivery begins again at its start.
  if (nOutput != chosen_) {
    chosen_ = nOutput;
    input_.KeepOnly(output.StreamIndex());
    cursor_ = std::make_unique<SampleCursor>(input_, output);
    startFrame_ = 0;
    endFrame_ = -1;
  }
  bPositioned_ = false;
  return S_OK;
}

HRESULT ReaderSession::StartRange(int64_t startFrame, int64_t endFrame) {
  if (!cursor_) return NS_E_INVALID_REQUEST;
  const uint64_t cnsFileDuration = input_.Duration100ns();
  if (cnsFileDuration &&
      startFrame > FrameAtOrAfter(cnsFileDuration, outputs_[chosen_]->SampleRate()))
    return NS_E_INVALID_REQUEST;
  startFrame_ = startFrame;
  endFrame_ = endFrame;
  endResult_ = S_OK;
  // Cleared before the seek, so that after a failed one NextSample tries again instead of reading
  // from an unknown place.
  bPositioned_ = false;
  const HRESULT hr = cursor_->SeekTo(startFrame_);
  if (!Succeeded(hr)) return hr;
  bPositioned_ = true;
  return S_OK;
}

HRESULT ReaderSession::SetRangeByFrame(uint32_t nOutput, uint64_t frame, int64_t nFrames) {
  if (nOutput >= outputs_.size() || nFrames < 0 || frame > uint64_t{INT64_MAX / 2})
    return E_INVALIDARG;
  // Frames of another output count at its own rate.
  const int64_t rateOf = outputs_[nOutput]->SampleRate();
  const int64_t rateChosen = outputs_[chosen_]->SampleRate();
  const int64_t start =
      av_rescale_rnd(static_cast<int64_t>(frame), rateChosen, rateOf, AV_ROUND_UP);
  // Start plus length is converted as one sum, so adjoining ranges meet without gap or overlap.
  // From 44100 to 48000 Hz, 50 frames from frame 100 become 109 to 164, and a range from frame 150
  // starts at 164.
  const int64_t end =
      nFrames ? av_rescale_rnd(static_cast<int64_t>(frame) + std::min(nFrames, INT64_MAX / 2),
                               rateChosen, rateOf, AV_ROUND_UP)
              : -1;
  return StartRange(start, end);
}

HRESULT ReaderSession::SetRange(uint64_t cnsStart, int64_t cnsDuration) {
  if (cnsDuration < 0) return E_INVALIDARG;
  if (!cursor_) return NS_E_INVALID_REQUEST;
  const uint32_t nRate = outputs_[chosen_]->SampleRate();
  const int64_t end =
      cnsDuration ? FrameAtOrAfter(std::min<uint64_t>(cnsStart, INT64_MAX / 2) +
                                       static_cast<uint64_t>(std::min(cnsDuration, INT64_MAX / 2)),
                                   nRate)
                  : -1;
  return StartRange(FrameAtOrAfter(cnsStart, nRate), end);
}

uint64_t ReaderSession::TimeOf(int64_t frame) const {
  return static_cast<uint64_t>(av_rescale(frame, k100nsPerSecond, outputs_[chosen_]->SampleRate()));
}

HRESULT ReaderSession::NextSample(DeliveredSample& sample) {
  if (!cursor_) return NS_E_NO_MORE_SAMPLES;
  if (!bPositioned_) {
    endResult_ = S_OK;
    const HRESULT hr = cursor_->SeekTo(startFrame_);
    if (!Succeeded(hr)) return endResult_ = hr;
    bPositioned_ = true;
  }
  if (endResult_ != S_OK) return endResult_;
  const uint32_t cbFrame = outputs_[chosen_]->Converter().BlockAlign();
  for (;;) {
    PcmBlock block;
    const HRESULT hr = cursor_->Next(block);
    if (!Succeeded(hr)) return endResult_ = hr;
    // The block that holds the start may begin before it. With a start of 1000, a block of 1152
    // frames at 576 gives frames 1000 to 1728, copied from 424 frames into the block.
    const int64_t from = std::max(block.position, startFrame_);
    int64_t to = block.position + block.frames;
    if (endFrame_ >= 0) {
      if (from >= endFrame_) return endResult_ = NS_E_NO_MORE_SAMPLES;
      to = std::min(to, endFrame_);
    }
    if (to <= from) continue; // before the range
    const auto cb = static_cast<uint32_t>((to - from) * cbFrame);
    SampleBuffer* buffer = buffers_.Take(cb);
    if (!buffer) return E_OUTOFMEMORY;
    std::memcpy(buffer->Data(), block.bytes->data() + (from - block.position) * cbFrame, cb);
    sample.buffer = buffer;
    sample.time = TimeOf(from);
    // Taken as the difference of two rounded times, so each sample ends exactly where the next
    // begins and rounding errors don't add up.
    sample.duration = TimeOf(to) - sample.time;
    sample.output = chosen_;
    return S_OK;
  }
}

} // namespace trackfuse::wm
