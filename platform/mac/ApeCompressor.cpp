/*
 * Gathers PCM from calls of any size in a buffer of one frame and passes each full frame through
 * encoder_ to writer_. Start sets up both, AddData copies data in while LockBuffer and
 * UnlockBuffer let the caller fill the buffer directly, and Finish codes the rest and completes
 * the file. A set writer_ marks a run in progress. A failed encode or write stays in error_, which
 * stops further data until the run is ended and started anew.
 */
#include "platform/mac/ApeCompressor.h"

#include <climits>
#include <cstring>

#include "platform/mac/apesdk.h"

namespace trackfuse::ape {

namespace {

constexpr int kWrittenVersion = 3990;

bool IsLevel(int nLevel) {
  return nLevel == COMPRESSION_LEVEL_FAST || nLevel == COMPRESSION_LEVEL_NORMAL ||
         nLevel == COMPRESSION_LEVEL_HIGH || nLevel == COMPRESSION_LEVEL_EXTRA_HIGH ||
         nLevel == COMPRESSION_LEVEL_INSANE;
}

} // namespace

ApeCompressor::ApeCompressor(uint32_t blocksPerFrame) : blocksPerFrame_(blocksPerFrame) {}

ApeCompressor::~ApeCompressor() = default; // the writer leaves what it wrote whole

// Changes nothing, so a refused start leaves both the object and the file at sPath as they were.
int ApeCompressor::CheckStart(const char* sPath, const WAVEFORMATEX* pFormat, int nLevel,
                              const void* pHeaderData, int nHeaderBytes) const {
  if (writer_) return ERROR_BAD_PARAMETER; // started already
  if (!sPath || !*sPath || !pFormat) return ERROR_BAD_PARAMETER;
  if (pFormat->wFormatTag != WAVE_FORMAT_PCM) return ERROR_BAD_PARAMETER;
  if (pFormat->nChannels != 1 && pFormat->nChannels != 2) return ERROR_UNSUPPORTED_CHANNEL_COUNT;
  if (pFormat->wBitsPerSample != 8 && pFormat->wBitsPerSample != 16)
    return ERROR_UNSUPPORTED_BIT_DEPTH;
  // For 16-bit stereo the block must be 2 * 16 / 8 = 4 bytes. Later divisions by blockAlign_ rely
  // on this check to rule out 0.
  if (pFormat->nBlockAlign != pFormat->nChannels * pFormat->wBitsPerSample / 8 ||
      pFormat->nSamplesPerSec < kMinSamplesPerSec || pFormat->nSamplesPerSec > kMaxSamplesPerSec)
    return ERROR_BAD_PARAMETER;
  if (!IsLevel(nLevel)) return ERROR_BAD_PARAMETER;
  // The file describes the audio itself; a stored WAV header is not kept.
  if (nHeaderBytes > 0 || (pHeaderData && nHeaderBytes != CREATE_WAV_HEADER_ON_DECOMPRESSION))
    return ERROR_BAD_PARAMETER;
  return ERROR_SUCCESS;
}

int ApeCompressor::Start(const char* sPath, const WAVEFORMATEX* pFormat, int nMaxAudioBytes,
                         int nLevel, const void* pHeaderData, int nHeaderBytes) {
  if (int rc = CheckStart(sPath, pFormat, nLevel, pHeaderData, nHeaderBytes)) return rc;
  ApeWriterSetup setup;
  setup.params.version = kWrittenVersion;
  setup.params.compressionLevel = nLevel;
  setup.params.channels = pFormat->nChannels;
  setup.params.bitsPerSample = pFormat->wBitsPerSample;
  setup.sampleRate = pFormat->nSamplesPerSec;
  setup.blocksPerFrame = blocksPerFrame_;
  blockAlign_ = pFormat->nBlockAlign;
  // This count covers the longest stream accepted; expectedEntries covers only the announced one
  // and keeps its default when the length is unknown.
  setup.seekTableEntries =
      ApeFileWriter::SeekEntriesFor(MOST_AUDIO_BYTES, blockAlign_, blocksPerFrame_);
  if (nMaxAudioBytes > 0)
    setup.expectedEntries =
        ApeFileWriter::SeekEntriesFor(uint64_t(nMaxAudioBytes), blockAlign_, blocksPerFrame_);

  if (!FrameEncoder::Supports(setup.params)) return ERROR_BAD_PARAMETER;
  encoder_ = std::make_unique<FrameEncoder>(setup.params);
  // At the default frame size, 16-bit stereo takes 294912 * 4 = 1179648 bytes.
  frame_.assign(size_t(blocksPerFrame_) * blockAlign_, 0);
  cbBuffered_ = 0;
  // The last run's results are cleared here and not in Release, so SystemError and FileBytes still
  // answer after a run has ended.
  error_ = 0;
  iErrno_ = 0;
  cbFile_ = -1;
  ApeWriteFault fault;
  writer_ = ApeFileWriter::Create(sPath, setup, fault);
  if (!writer_) {
    encoder_.reset();
    frame_ = {};
    iErrno_ = fault.iErrno;
    return fault.error;
  }
  return ERROR_SUCCESS;
}

// The system's reason can only be read while writer_ exists, so a write failure must come through
// here before Release.
int ApeCompressor::Fail(int error) {
  error_ = error;
  if (writer_) iErrno_ = writer_->Fault().iErrno;
  return error;
}

int64_t ApeCompressor::FileBytes() const {
  return writer_ ? static_cast<int64_t>(writer_->FileBytes()) : cbFile_;
}

void ApeCompressor::Release() {
  // The length is taken before the writer goes, for FileBytes to report afterwards.
  if (writer_) cbFile_ = static_cast<int64_t>(writer_->FileBytes());
  writer_.reset();
  encoder_.reset();
  frame_ = {};
  coded_ = {};
  cbBuffered_ = 0;
}

int ApeCompressor::EncodeBuffered() {
  // Gets either a full frame or the rest that Finish has trimmed to whole blocks. With nothing
  // buffered, no empty frame is written.
  const uint32_t blocks = static_cast<uint32_t>(cbBuffered_ / blockAlign_);
  if (blocks == 0) return ERROR_SUCCESS;
  coded_.clear();
  const bool bCoded = encoder_->Encode(
      std::span<const uint8_t>(frame_).first(size_t(blocks) * blockAlign_), blocks, coded_);
  cbBuffered_ = 0;
  if (!bCoded) return Fail(ERROR_UNDEFINED);
  if (int rc = writer_->WriteFrame(coded_, blocks)) return Fail(rc);
  return ERROR_SUCCESS;
}

int ApeCompressor::FlushIfFull() {
  return cbBuffered_ == frame_.size() ? EncodeBuffered() : ERROR_SUCCESS;
}

int ApeCompressor::AddData(const uint8_t* pData, int nBytes) {
  // Tested first, so that a caller who carries on after a failure gets the original error and not
  // ERROR_BAD_PARAMETER.
  if (error_) return error_;
  if (!writer_ || nBytes < 0 || (!pData && nBytes > 0)) return ERROR_BAD_PARAMETER;
  size_t cbLeft = static_cast<size_t>(nBytes);
  while (cbLeft > 0) {
    // UnlockBuffer without bProcess can leave the buffer full. Without this flush n would be 0 and
    // the loop would never end.
    if (int rc = FlushIfFull()) return rc;
    const size_t n = std::min(cbLeft, frame_.size() - cbBuffered_);
    std::memcpy(frame_.data() + cbBuffered_, pData, n);
    cbBuffered_ += n;
    pData += n;
    cbLeft -= n;
  }
  // A frame filled to its last byte is written now, not on the next call.
  return FlushIfFull();
}

int ApeCompressor::BufferBytesAvailable() const {
  if (!Accepting()) return 0;
  return static_cast<int>(std::min<size_t>(frame_.size() - cbBuffered_, INT_MAX));
}

uint8_t* ApeCompressor::LockBuffer(int* pBytesAvailable) {
  if (pBytesAvailable) *pBytesAvailable = 0;
  // The flush comes last because it needs a live writer, and it makes room if the buffer was left
  // full. If it fails, the caller gets null and a count of 0.
  if (!Accepting() || !pBytesAvailable || FlushIfFull() != ERROR_SUCCESS) return nullptr;
  *pBytesAvailable = BufferBytesAvailable();
  return frame_.data() + cbBuffered_;
}

int ApeCompressor::UnlockBuffer(int nBytesAdded, bool bProcess) {
  if (error_) return error_;
  if (!writer_ || nBytesAdded < 0 || size_t(nBytesAdded) > frame_.size() - cbBuffered_)
    return ERROR_BAD_PARAMETER;
  // The bytes are already in place from LockBuffer's pointer and only need counting. A full frame
  // left here without bProcess is coded by the next AddData, LockBuffer or Finish.
  cbBuffered_ += static_cast<size_t>(nBytesAdded);
  return bProcess ? FlushIfFull() : ERROR_SUCCESS;
}

int ApeCompressor::Finish(const uint8_t* pTerminating, int nTerminatingBytes,
                          int nWavTerminatingBytes) {
  // Release keeps error_, so a second Finish after a failed run repeats its error.
  if (!writer_) return error_ ? error_ : ERROR_BAD_PARAMETER;
  if (error_) {
    // The file is completed to the frames written; the run stays failed.
    writer_->Finish({}, 0);
    Release();
    return error_;
  }
  // Refused arguments leave the run open, so Finish can be called again with correct ones.
  if (nTerminatingBytes < 0 || (!pTerminating && nTerminatingBytes > 0) ||
      nWavTerminatingBytes < 0 || nWavTerminatingBytes > nTerminatingBytes)
    return ERROR_BAD_PARAMETER;
  // A part of a block is not audio the file could hold: the whole blocks
  // are kept, and the stream is refused as cut.
  const bool bCut = cbBuffered_ % blockAlign_ != 0;
  // With 4-byte blocks and 10 bytes buffered, 8 are coded and 2 dropped.
  cbBuffered_ -= cbBuffered_ % blockAlign_;
  int rc = EncodeBuffered();
  // Called even when coding the last frame failed, so that the file is still completed; the
  // earlier error is the one returned.
  const int rcFinish = writer_->Finish({pTerminating, size_t(nTerminatingBytes)},
                                       static_cast<uint32_t>(nWavTerminatingBytes));
  if (rc == ERROR_SUCCESS && rcFinish != ERROR_SUCCESS) rc = Fail(rcFinish);
  Release();
  // A cut stream is reported only if nothing else failed. The writer is gone by now, so iErrno_
  // stays as it was.
  if (rc == ERROR_SUCCESS && bCut) rc = Fail(ERROR_BAD_PARAMETER);
  return rc;
}

int ApeCompressor::Kill() {
  Release();
  return ERROR_SUCCESS;
}

} // namespace trackfuse::ape
