#include "Control/stream/cPCM.h"

#include <algorithm>
#include <cstring>

#include "Control/stream/AcmPass.h"
#include "Control/stream/mdlFunctions.h"
#include "platform/wave/PcmFormat.h"

namespace trackfuse {

bool cPCM::EndOfStream() const {
  return bSourceEnded_ && !bMoreAfterEnd_ && !bNewSourceFormat_ && readPosition_ == available_;
}
int32_t cPCM::OutputSamplerate() const {
  return static_cast<int32_t>(OutputFormat_.nSamplesPerSec);
}
int16_t cPCM::OutputChannels() const { return static_cast<int16_t>(OutputFormat_.nChannels); }
int16_t cPCM::OutputBitsPerSample() const {
  return static_cast<int16_t>(OutputFormat_.wBitsPerSample);
}

bool cPCM::OpenStream() {
  HACMSTREAM has = nullptr;
  if (acmStreamOpen(&has, SourceRecord(), &OutputFormat_) != MMSYSERR_NOERROR) return false;
  conversion_.reset(has);
  return true;
}

const WAVEFORMATEX* cPCM::SourceRecord() const {
  return leadIn_ ? &leadIn_->DecodedFormat() : stream_->WFXPointer();
}

bool cPCM::InitConversion(cSoundSTRM* stream, cCallback* DSPCallback, bool Force16Bit) {
  CloseConverter();
  widthStep_ = WidthStep::kNone;
  bReadStarted_ = false;
  if (!stream || !stream->WFXPointer()) return false;
  stream_ = stream;
  hook_ = DSPCallback;
  std::memcpy(&SourceFormat_, stream->WFXPointer(), sizeof SourceFormat_);

  if (fixedOutput_) {
    if (!OpenTo(*fixedOutput_)) return false;
  } else {
    const bool bWants16 =
        SourceFormat_.wBitsPerSample > 8 || stream->Info().Force16Bit() || Force16Bit;
    int16_t nBits = bWants16 ? 16 : 8;
    if (SourceFormat_.wBitsPerSample > 16 && !Force16Bit)
      nBits = std::max<int16_t>(nWidestBits_, 16);
    auto MakeOutput = [&] {
      OutputFormat_ = MakePCMFormat(static_cast<int32_t>(SourceFormat_.nSamplesPerSec),
                                    static_cast<int16_t>(SourceFormat_.nChannels), nBits);
    };
    MakeOutput();
    if (!OpenStream()) {
      if (Force16Bit && nBits == 16) return false;
      nBits = nBits == 8 ? 16 : (nBits == 16 ? 8 : 16);
      MakeOutput();
      if (!OpenStream()) return false;
    }
  }
  return PrepareBlocks(fixedOutput_ ? *fixedOutput_ : OutputFormat_);
}

bool cPCM::OpenTo(const WAVEFORMATEX& target) {
  OutputFormat_ = target;
  if (OpenStream()) return true;
  // Coded sources decode to 16 bits only; an 8 or 24-bit join narrows or
  // widens them here.
  if (OutputFormat_.wBitsPerSample != 8 && OutputFormat_.wBitsPerSample != 24) return false;
  const WidthStep step =
      OutputFormat_.wBitsPerSample == 8 ? WidthStep::kNarrowTo8 : WidthStep::kWidenTo24;
  OutputFormat_ = MakePCMFormat(static_cast<int32_t>(OutputFormat_.nSamplesPerSec),
                                static_cast<int16_t>(OutputFormat_.nChannels), 16);
  if (!OpenStream()) return false;
  widthStep_ = step;
  return true;
}

bool cPCM::PrepareBlocks(WAVEFORMATEX handedOut) {
  cbOutputBlock_ =
      static_cast<uint32_t>(RoundHalfEven(OutputFormat_.nAvgBytesPerSec * 500.0 / 1000.0));
  // Whole frames only, so the hook and the caller never see half a sample.
  if (OutputFormat_.nBlockAlign) cbOutputBlock_ -= cbOutputBlock_ % OutputFormat_.nBlockAlign;
  if (cbOutputBlock_ == 0 ||
      acmStreamSize(conversion_.get(), cbOutputBlock_, &cbSourceBlock_,
                    ACM_STREAMSIZEF_DESTINATION) != MMSYSERR_NOERROR ||
      cbSourceBlock_ == 0) {
    CloseConverter();
    return false;
  }

  // A copy needs no output buffer: the source block is handed out where it
  // was read. Its conversion never outgrows it (same frames, same size).
  bInPlace_ = widthStep_ == WidthStep::kNone && ConvertsAsCopy(*SourceRecord(), OutputFormat_);
  OutputFormat_ = handedOut;
  // Widened in place, 16-bit samples take half as much room again.
  const uint32_t cbOutput =
      widthStep_ == WidthStep::kWidenTo24 ? cbOutputBlock_ / 2 * 3 : cbOutputBlock_;
  outputBuffer_.assign(bInPlace_ ? 0 : (cbOutput + 1) / 2, 0);
  sourceBuffer_.assign(cbSourceBlock_, 0);
  bSourceEnded_ = bMoreAfterEnd_ = bNewSourceFormat_ = false;
  bFirstBlock_ = true;
  remainder_ = remainderAt_ = readPosition_ = available_ = 0;
  lReadFailure_ = 0;
  return true;
}

bool cPCM::ReopenForSource() {
  // The output stays as it is: only the source side starts afresh.
  const WAVEFORMATEX handedOut = OutputFormat_;
  conversion_.reset();
  widthStep_ = WidthStep::kNone;
  std::memcpy(&SourceFormat_, SourceRecord(), sizeof SourceFormat_);
  if (OpenTo(handedOut) && PrepareBlocks(handedOut)) return true;
  CloseConverter();
  OutputFormat_ = handedOut;
  bSourceEnded_ = true;
  lReadFailure_ = STRM_NEW_FORMAT;
  return false;
}

bool cPCM::FollowSourceFormat() {
  // A new layout starts at its own beginning.
  leadIn_.reset();
  return ReopenForSource();
}

bool cPCM::StartLeadIn() {
  const int64_t lFrames = stream_->LeadInFrames();
  if (lFrames <= 0) return true;
  leadIn_ = LeadInDecoder::Open(*stream_->WFXPointer(), lFrames);
  // Without a decoder of its own layout the source is read from its block.
  if (!leadIn_) return true;
  return ReopenForSource();
}

int32_t cPCM::ReadSource(int32_t cbWanted, int32_t& cbRead) {
  void* pTo = sourceBuffer_.data() + remainder_;
  return leadIn_ ? leadIn_->Read(*stream_, pTo, cbWanted, cbRead)
                 : stream_->Read(pTo, cbWanted, cbRead);
}

bool cPCM::GetSamples(void* pBuffer, int32_t cBytes, int32_t& cBytesReturned) {
  cBytesReturned = 0;
  auto* out = static_cast<uint8_t*>(pBuffer);
  while (cBytesReturned < cBytes) {
    const uint32_t left = available_ - readPosition_;
    const auto wanted = static_cast<uint32_t>(cBytes - cBytesReturned);
    const uint32_t take = std::min(left, wanted);
    if (take) {
      std::memcpy(out + cBytesReturned, Output() + readPosition_, take);
      readPosition_ += take;
      cBytesReturned += static_cast<int32_t>(take);
    }
    if (take == wanted) break;
    if (!Refill()) break;
  }
  return true;
}

bool cPCM::Refill() {
  // Asked at the first read: the caller seeks after InitConversion.
  if (!bReadStarted_) {
    bReadStarted_ = true;
    if (!StartLeadIn()) return false;
  }
  KeepRemainder();
  // A full block after the end may not be all the stream holds back.
  if (bSourceEnded_ && bMoreAfterEnd_ && conversion_) {
    ConvertBlock(remainder_, cbOutputBlock_);
    readPosition_ = 0;
    bMoreAfterEnd_ = bOutputFilled_;
    if (available_ > 0) {
      NotifySamples();
      return true;
    }
  }
  // The old layout is flushed out: the source goes on in the new one.
  if (bSourceEnded_ && bNewSourceFormat_ && conversion_ && !FollowSourceFormat()) return false;
  if (bSourceEnded_ || !conversion_) {
    bSourceEnded_ = true;
    readPosition_ = available_ = 0;
    EmptyBuffers();
    return false;
  }
  int32_t cbRead = 0;
  const auto cbWanted = static_cast<int32_t>(cbSourceBlock_ - remainder_);
  const int32_t result = ReadSource(cbWanted, cbRead);
  cbRead = std::clamp(cbRead, 0, cbWanted);
  // A read that delivers nothing cannot make progress: take it as the end,
  // of the source or of its layout, which is converted to its end first.
  if (result != STRM_OK || (cbRead == 0 && cbWanted > 0)) bSourceEnded_ = true;
  if (result == STRM_NEW_FORMAT)
    bNewSourceFormat_ = true;
  else if (result != STRM_OK && result != STRM_END)
    lReadFailure_ = result;

  ConvertBlock(remainder_ + static_cast<uint32_t>(cbRead), cbOutputBlock_);
  readPosition_ = 0;
  bMoreAfterEnd_ = bSourceEnded_ && bOutputFilled_;
  NotifySamples();
  return true;
}

void cPCM::KeepRemainder() {
  if (remainder_ && remainderAt_)
    std::memmove(sourceBuffer_.data(), sourceBuffer_.data() + remainderAt_, remainder_);
  remainderAt_ = 0;
}

uint8_t* cPCM::Output() {
  return bInPlace_ ? sourceBuffer_.data() : reinterpret_cast<uint8_t*>(outputBuffer_.data());
}

void cPCM::ConvertBlock(uint32_t cbSource, uint32_t cbDestination) {
  available_ = 0;
  bOutputFilled_ = false;
  uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN;
  if (bFirstBlock_) flags |= ACM_STREAMCONVERTF_START;
  if (bSourceEnded_) flags |= ACM_STREAMCONVERTF_END;
  const std::optional<AcmPass> pass = ConvertPass(conversion_.get(), sourceBuffer_.data(), cbSource,
                                                  Output(), cbDestination, flags);
  bFirstBlock_ = false;
  if (!pass) {
    // The block is lost, but reading goes on with fresh data.
    remainder_ = 0;
    return;
  }
  available_ = pass->cbMade;
  bOutputFilled_ = available_ == cbDestination;
  if (widthStep_ == WidthStep::kNarrowTo8) NarrowTo8();
  if (widthStep_ == WidthStep::kWidenTo24) WidenTo24();
  // The remainder stays behind the output until the next read: in place,
  // moving it now would overwrite what is still to be handed out.
  remainderAt_ = pass->cbUsed;
  remainder_ = cbSource - remainderAt_;
}

void cPCM::NarrowTo8() {
  // In place: sample i is written at byte i, read from bytes 2i and 2i + 1.
  auto* bytes = reinterpret_cast<uint8_t*>(outputBuffer_.data());
  const uint32_t nSamples = available_ / 2;
  // Must run upwards, so that each byte written belongs to a sample already read. The high byte is
  // shifted to unsigned: -32768 gives 0, 0 gives 128 and 32767 gives 255.
  for (uint32_t i = 0; i < nSamples; ++i)
    bytes[i] = static_cast<uint8_t>((outputBuffer_[i] >> 8) + 0x80);
  available_ = nSamples;
}

void cPCM::WidenTo24() {
  // In place, from the end: sample i is read from bytes 2i and 2i + 1 and
  // written at bytes 3i to 3i + 2, which no sample still to be read holds.
  auto* bytes = reinterpret_cast<uint8_t*>(outputBuffer_.data());
  const uint32_t nSamples = available_ / 2;
  for (uint32_t i = nSamples; i-- > 0;) {
    const uint8_t lo = bytes[2 * i], hi = bytes[2 * i + 1];
    bytes[3 * i] = 0;
    bytes[3 * i + 1] = lo;
    bytes[3 * i + 2] = hi;
  }
  available_ = nSamples * 3;
}

void cPCM::NotifySamples() {
  // The hook takes 16-bit samples only.
  if (available_ > 0 && OutputBitsPerSample() == 16 && hook_)
    hook_->Samples(reinterpret_cast<int16_t*>(Output()), static_cast<int32_t>(available_),
                   OutputChannels());
}

void cPCM::EmptyBuffers() {
  std::fill(sourceBuffer_.begin(), sourceBuffer_.end(), uint8_t{0});
  std::fill(outputBuffer_.begin(), outputBuffer_.end(), int16_t{0});
}

bool cPCM::CloseConverter() {
  conversion_.reset();
  leadIn_.reset();
  EmptyBuffers();
  cbSourceBlock_ = cbOutputBlock_ = 0;
  readPosition_ = available_ = remainder_ = remainderAt_ = 0;
  bSourceEnded_ = bMoreAfterEnd_ = bNewSourceFormat_ = false;
  lReadFailure_ = 0;
  return true;
}

} // namespace trackfuse
