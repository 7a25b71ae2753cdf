#include "Control/encoders/EncMP3X.h"

#include <algorithm>

#include "Control/encoders/LameBinding.h"
#include "Control/encoders/LameTagFrame.h"
#include "Control/stream/EncoderLimits.h"
#include "Control/tags/FileSpace.h"
#include "Control/tags/mdlID3Tags.h"
#include "platform/common/LibraryLog.h"

namespace trackfuse {

// The defaults need no library: LAME is bound by the first Init.
EncMP3X::EncMP3X() : lame_(std::make_unique<LameBinding>()) { AssignDefaults(); }

EncMP3X::~EncMP3X() {
  if (!Started()) return;
  try {
    DeInit();
  } catch (const ComponentError&) {
    // A library that lost an export at the end: what was written stays.
  }
}

void EncMP3X::AssignDefaults() { ApplySettings(kMP3Defaults); }

void EncMP3X::ApplySettings(const MP3_Properties& p) {
  ABRBitrate_ = p.ABRBitrate;
  Bitrate_ = p.Bitrate;
  CopyrightBit_ = IsTrue(p.CopyrightBit);
  ErrorProtection_ = IsTrue(p.ErrorProtection);
  Mode_ = p.Mode;
  OriginalBit_ = IsTrue(p.OriginalBit);
  OutSamplerate_ = p.SampleRate;
  Quality_ = p.Quality;
  StrictISO_ = IsTrue(p.StrictISO);
  VBR_ = p.VBR;
  VBRForceMinBitrate_ = IsTrue(p.VBRForceMinBitrate);
  VBRMinBitrate_ = p.VBRMinBitrate;
  VBRMaxBitrate_ = p.VBRMaxBitrate;
  VBRQuality_ = p.VBRQuality;
  WriteVBRTag_ = IsTrue(p.WriteVBRTag);
}

void EncMP3X::HandOverSettings(lame_t gfp, int32_t nSampleRate, int16_t nChannels,
                               bool bVbrTag) const {
  const LameBinding& lame = *lame_;
  // LAME prints its reports on stderr by default.
  lame.lame_set_errorf(gfp, LibraryReport);
  lame.lame_set_debugf(gfp, LibraryReport);
  lame.lame_set_msgf(gfp, LibraryReport);
  lame.lame_set_in_samplerate(gfp, nSampleRate);
  lame.lame_set_num_channels(gfp, nChannels);
  if (OutSamplerate_ > 0) lame.lame_set_out_samplerate(gfp, OutSamplerate_);
  // Mono input is encoded as mono whatever the mode: the library sees to it.
  lame.lame_set_mode(gfp, static_cast<MPEG_mode>(Mode_));
  lame.lame_set_brate(gfp, Bitrate_);
  lame.lame_set_quality(gfp, Quality_);
  lame.lame_set_VBR(gfp, static_cast<vbr_mode>(VBR_));
  lame.lame_set_VBR_q(gfp, VBRQuality_);
  lame.lame_set_bWriteVbrTag(gfp, bVbrTag ? 1 : 0);
  lame.lame_set_VBR_max_bitrate_kbps(gfp, VBRMaxBitrate_);
  lame.lame_set_VBR_min_bitrate_kbps(gfp, VBRMinBitrate_);
  lame.lame_set_VBR_mean_bitrate_kbps(gfp, ABRBitrate_);
  lame.lame_set_VBR_hard_min(gfp, VBRForceMinBitrate_ ? 1 : 0);
  lame.lame_set_strict_ISO(gfp, StrictISO_ ? 1 : 0);
  lame.lame_set_error_protection(gfp, ErrorProtection_ ? 1 : 0);
  lame.lame_set_copyright(gfp, CopyrightBit_ ? 1 : 0);
  lame.lame_set_original(gfp, OriginalBit_ ? 1 : 0);
}

std::string EncMP3X::Refusal(const EncoderInput& input) const {
  if (input.nChannels != 1 && input.nChannels != 2) return ChannelRefusal("mp3", "1 or 2", input);
  if (input.lSampleRate < kMinSampleRate || input.lSampleRate > kMaxSampleRate)
    return RateRefusal("mp3", kMinSampleRate, kMaxSampleRate, input);
  return {};
}

int32_t EncMP3X::RefuseInit(int32_t lCode, int iErrno) {
  FailRun(lCode, iErrno);
  EndRun();
  return lCode;
}

int32_t EncMP3X::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                      int16_t srcBitsPerSample, int32_t& cbPCMData) {
  AbandonRun();
  if (!Refusal({srcSampleRate, srcChannels, srcBitsPerSample}).empty())
    return RefuseInit(kErrSettings);
  if (!lame_->Available()) return RefuseInit(kErrNoLibrary);

  // Settings are judged before the destination is touched: refused ones
  // leave an existing file as it was.
  LameHandle handle = StartLibrary(srcSampleRate, srcChannels, WriteVBRTag_);
  if (!handle) return RefuseInit(kErrSettings);

  // Read access too where it is a file: a run cut short reads its frames
  // back. O_TRUNC keeps an existing file's mode and owner.
  FileRecord file = FileCreateDestination(dstFilename);
  if (!file.IsOpen()) return RefuseInit(kErrNotOpen, LastFileError().iErrno);
  // A device takes no tag in place either (its size says nothing): it gets
  // the stream too.
  bStream_ = !FileIsRegular(file);
  if (bStream_) {
    // The header frame could never be filled in: like lame writing to a
    // pipe, none at all. The ID3v2 tag goes first now.
    if (WriteVBRTag_) handle = StartLibrary(srcSampleRate, srcChannels, false);
    if (!handle) return RefuseInit(kErrSettings);
    const std::vector<uint8_t> tag = ID3v2TagBytes(RunTags());
    const auto cbTag = static_cast<int32_t>(tag.size());
    if (FileWrite(file, tag.data(), cbTag) != cbTag || FileFlush(file) != 0)
      return RefuseInit(kErrWriteFailed, LastFileError().iErrno);
  }
  dRateRatio_ = std::max(1.0, static_cast<double>(lame_->lame_get_out_samplerate(handle.Get())) /
                                  srcSampleRate);
  handle_ = std::move(handle);
  file_ = std::move(file);
  flushCadence_ = FlushCadence(srcSampleRate);
  cbPCMData = kBlockSize;
  dBytesProcessed_ = 0;
  BeginRun();
  return 0;
}

LameHandle EncMP3X::StartLibrary(int32_t nSampleRate, int16_t nChannels, bool bVbrTag) const {
  LameHandle handle(*lame_, lame_->lame_init());
  if (!handle) return handle;
  HandOverSettings(handle.Get(), nSampleRate, nChannels, bVbrTag);
  if (lame_->lame_init_params(handle.Get()) != 0) handle.Close();
  return handle;
}

size_t EncMP3X::OutputRoom(int64_t nFrames) const {
  // LAME's bound, 1.25 bytes a sample and 7200, holds for samples at the
  // output rate.
  return static_cast<size_t>(1.25 * static_cast<double>(nFrames) * dRateRatio_) + 7200;
}

bool EncMP3X::WriteCoded(const uint8_t* p, int cb) {
  if (cb <= 0 || FileWrite(file_, p, cb) == cb) return true;
  FailWrite(LastFileError().iErrno);
  return false;
}

int32_t EncMP3X::Encode(const void* ptr, int32_t bytes) {
  if (const int32_t lGate = Gate(); lGate != 0) return lGate;
  if (bytes < 0 || (bytes > 0 && !ptr)) return kErrEncodeFailed;
  const int nChannels = lame_->lame_get_num_channels(handle_.Get());
  if (nChannels < 1 || nChannels > 2) return FailRun(kErrEncodeFailed);
  // Whole sample frames only: a partial one at the end is not a sample.
  const int nSamples = bytes / (2 * nChannels);
  if (nSamples == 0) return 0;
  mp3Buffer_.resize(OutputRoom(nSamples));
  const auto cbBuffer = static_cast<int>(std::min<size_t>(mp3Buffer_.size(), INT_MAX));
  const auto* pcm = static_cast<const short*>(ptr);
  const int cbCoded =
      nChannels == 2 ? lame_->lame_encode_buffer_interleaved(handle_.Get(), const_cast<short*>(pcm),
                                                             nSamples, mp3Buffer_.data(), cbBuffer)
                     : lame_->lame_encode_buffer(handle_.Get(), pcm, nullptr, nSamples,
                                                 mp3Buffer_.data(), cbBuffer);
  // A block the library could not encode is audio missing from the file.
  if (cbCoded < 0) return FailRun(kErrEncodeFailed);
  dBytesProcessed_ += cbCoded;
  if (!WriteCoded(mp3Buffer_.data(), cbCoded)) return Gate();
  if (flushCadence_.Count(nSamples) && FileFlush(file_) != 0)
    return FailWrite(LastFileError().iErrno);
  return 0;
}

int32_t EncMP3X::DeInit() {
  if (!Started()) return kErrNotOpen;
  if (Running()) {
    // The plain flush: it encodes the samples the library still holds (the
    // gapless one keeps them for a next file, and they would be lost).
    mp3Buffer_.resize(std::max<size_t>(kFlushBufferSize, OutputRoom(kFlushFrames)));
    const int cbTail = lame_->lame_encode_flush(handle_.Get(), mp3Buffer_.data(),
                                                static_cast<int>(mp3Buffer_.size()));
    if (cbTail < 0)
      FailRun(kErrEncodeFailed);
    else if (WriteCoded(mp3Buffer_.data(), cbTail) && FileFlush(file_) != 0)
      FailWrite(LastFileError().iErrno);
  }
  mp3Buffer_ = {};

  if (bStream_) {
    // A pipe takes no rewrite: a failed run ends where its writes stopped.
    if (Running()) AppendID3v1();
  } else if (Running()) {
    WriteVbrFrame(nullptr);
    WriteTags();
  } else {
    // A failed run ends anywhere in a frame: only whole frames are kept, and
    // the header frame counts them. A file left without audio gets no tags.
    const Mp3FrameRun cut = CutToWholeFrames();
    if (cut.cbEnd > 0) {
      WriteVbrFrame(&cut);
      WriteTags();
    }
  }
  handle_.Close();
  if (FileClose(file_) != 0) FailWrite(LastFileError().iErrno);
  EndRun();
  return Fault().lCode;
}

Mp3FrameRun EncMP3X::CutToWholeFrames() {
  Mp3FrameRun run = WalkMp3Frames(file_);
  // Devices and pipes cannot be cut, and keep what they took.
  if (FileIsRegular(file_)) FileTruncate(file_, run.cbEnd);
  return run;
}

void EncMP3X::WriteVbrFrame(const Mp3FrameRun* cut) {
  if (lame_->lame_get_bWriteVbrTag(handle_.Get()) == 0) return;
  std::vector<uint8_t> bytes(kMaxFrameSize);
  // A buffer too small is answered with the size wanted, nothing copied.
  const size_t cbFrame = lame_->lame_get_lametag_frame(handle_.Get(), bytes.data(), bytes.size());
  if (cbFrame == 0 || cbFrame > bytes.size()) return;
  bytes.resize(cbFrame);
  LameTagFrame frame(std::move(bytes));
  // A frame that would count frames the file lacks is not written: the
  // blank one LAME put first stays, and decodes as silence.
  if (cut && !frame.Describe(*cut)) return;
  const auto cb = static_cast<int32_t>(frame.Bytes().size());
  if (FileSeek(file_, 0, FILE_BEGIN) != 0 || FileWrite(file_, frame.Bytes().data(), cb) != cb ||
      FileFlush(file_) != 0)
    FailWrite(LastFileError().iErrno);
}

TagRecord EncMP3X::RunTags() const {
  TagRecord tags;
  tags.Artist = Artist();
  tags.Album = Album();
  tags.Title = Title();
  tags.SongYear = SongYear();
  tags.Genre = Genre();
  tags.Comment = Comment();
  tags.TrackNr = TrackNr();
  return tags;
}

void EncMP3X::WriteTags() {
  // Each tag only where there is room for it: one that does not fit leaves
  // the file as it was, and is a failed write.
  const TagRecord tags = RunTags();
  const bool bID3v1 = WriteID3v1(file_, tags);
  if (!bID3v1) FailWrite(LastFileError().iErrno);
  if (!WriteID3v2(file_, tags)) FailWrite(LastFileError().iErrno);
}

void EncMP3X::AppendID3v1() {
  const std::vector<uint8_t> tag = ID3v1TagBytes(RunTags());
  const auto cbTag = static_cast<int32_t>(tag.size());
  if (FileWrite(file_, tag.data(), cbTag) != cbTag || FileFlush(file_) != 0)
    FailWrite(LastFileError().iErrno);
}

void EncMP3X::AbandonRun() {
  if (Started()) DeInit();
  FileClose(file_);
  handle_.Close();
  mp3Buffer_ = {};
}

} // namespace trackfuse
