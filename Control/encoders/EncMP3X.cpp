#include "Control/encoders/EncMP3X.h"

#include <cstdio>

#include "Control/encoders/LameBinding.h"
#include "Control/tags/mdlID3Tags.h"
#include "platform/common/LibraryLog.h"

namespace trackfuse {

namespace {

struct StreamCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

} // namespace

// The defaults need no library: LAME is bound by the first Init.
EncMP3X::EncMP3X() : lame_(std::make_unique<LameBinding>()) { AssignDefaults(); }

EncMP3X::~EncMP3X() {
  if (!file_.IsOpen()) return;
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

void EncMP3X::HandOverSettings(lame_t gfp, int32_t nSampleRate, int16_t nChannels) const {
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
  lame.lame_set_bWriteVbrTag(gfp, WriteVBRTag_ ? 1 : 0);
  lame.lame_set_VBR_max_bitrate_kbps(gfp, VBRMaxBitrate_);
  lame.lame_set_VBR_min_bitrate_kbps(gfp, VBRMinBitrate_);
  lame.lame_set_VBR_mean_bitrate_kbps(gfp, ABRBitrate_);
  lame.lame_set_VBR_hard_min(gfp, VBRForceMinBitrate_ ? 1 : 0);
  lame.lame_set_strict_ISO(gfp, StrictISO_ ? 1 : 0);
  lame.lame_set_error_protection(gfp, ErrorProtection_ ? 1 : 0);
  lame.lame_set_copyright(gfp, CopyrightBit_ ? 1 : 0);
  lame.lame_set_original(gfp, OriginalBit_ ? 1 : 0);
}

int32_t EncMP3X::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                      int16_t /*srcBitsPerSample: the join always delivers 16 bits here*/,
                      int32_t& cbPCMData) {
  if (!lame_->Available()) return kErrNoLibrary;
  if (srcSampleRate < 1 || srcChannels < 1 || srcChannels > 2) return kErrSettings;
  AbandonRun();

  LameHandle handle(*lame_, lame_->lame_init());
  if (!handle) return kErrSettings;
  HandOverSettings(handle.Get(), srcSampleRate, srcChannels);
  // Settings are judged before the destination is touched: refused ones
  // leave an existing file as it was.
  if (lame_->lame_init_params(handle.Get()) != 0) return kErrSettings;

  FileRecord file =
      FileOpen(dstFilename, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
  if (!file.IsOpen()) return kErrNotOpen;
  handle_ = std::move(handle);
  file_ = std::move(file);
  cbPCMData = kBlockSize;
  dBytesProcessed_ = 0;
  return 0;
}

int32_t EncMP3X::Encode(const void* ptr, int32_t bytes) {
  if (!file_.IsOpen()) return kErrNotOpen;
  if (bytes < 0 || (bytes > 0 && !ptr)) return kErrEncodeFailed;
  const int nChannels = lame_->lame_get_num_channels(handle_.Get());
  if (nChannels < 1 || nChannels > 2) return kErrEncodeFailed;
  // Whole sample frames only: a partial one at the end is not a sample.
  const int nSamples = bytes / (2 * nChannels);
  if (nSamples == 0) return 0;
  mp3Buffer_.resize(static_cast<size_t>(RoundHalfEven(bytes / 2.0 * 1.25 + 7200)));
  const auto cbBuffer = static_cast<int>(mp3Buffer_.size());
  const auto* pcm = static_cast<const short*>(ptr);
  const int cbCoded =
      nChannels == 2 ? lame_->lame_encode_buffer_interleaved(handle_.Get(), const_cast<short*>(pcm),
                                                             nSamples, mp3Buffer_.data(), cbBuffer)
                     : lame_->lame_encode_buffer(handle_.Get(), pcm, nullptr, nSamples,
                                                 mp3Buffer_.data(), cbBuffer);
  // A block the library could not encode is audio missing from the file.
  if (cbCoded < 0) return kErrEncodeFailed;
  dBytesProcessed_ += cbCoded;
  if (cbCoded > 0 && FileWrite(file_, mp3Buffer_.data(), cbCoded) != cbCoded) return kErrShortWrite;
  return 0;
}

int32_t EncMP3X::DeInit() {
  if (!file_.IsOpen()) return kErrNotOpen;
  int32_t result = 0;
  auto fail = [&result](int32_t code) {
    if (result == 0) result = code;
  };

  // The plain flush: it encodes the samples the library still holds (the
  // gapless one keeps them for a next file, and they would be lost).
  mp3Buffer_.resize(kFlushBufferSize);
  const int cbTail = lame_->lame_encode_flush(handle_.Get(), mp3Buffer_.data(),
                                              static_cast<int>(mp3Buffer_.size()));
  if (cbTail < 0)
    fail(kErrEncodeFailed);
  else if (cbTail > 0 && FileWrite(file_, mp3Buffer_.data(), cbTail) != cbTail)
    fail(kErrShortWrite);
  const std::string sPath = file_.Path;
  // Buffered writes may fail only now.
  if (FileClose(file_) != 0) fail(kErrShortWrite);
  mp3Buffer_ = {};

  // The header frame counts every frame the library made: on a file that
  // lacks some it would lie, so it is left out then.
  if (result == 0 && lame_->lame_get_bWriteVbrTag(handle_.Get()) != 0 && !WriteVbrFrame(sPath))
    fail(kErrShortWrite);
  handle_.Close();

  if (!WriteTags(sPath, RunTags())) fail(kErrShortWrite);
  return result;
}

bool EncMP3X::WriteVbrFrame(const std::string& sPath) const {
  // Update mode: the library seeks back to the first frame. (Append mode
  // would put every write at the end and leave that frame blank.)
  std::unique_ptr<FILE, StreamCloser> stream(std::fopen(sPath.c_str(), "rb+"));
  if (!stream) return false;
  lame_->lame_mp3_tags_fid(handle_.Get(), stream.get());
  const bool bWritten = std::fflush(stream.get()) == 0 && !std::ferror(stream.get());
  return std::fclose(stream.release()) == 0 && bWritten;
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

bool EncMP3X::WriteTags(const std::string& sPath, const TagRecord& tags) const {
  const bool bID3v1 = WriteID3v1(sPath, tags, true);
  const bool bID3v2 = WriteID3v2(sPath, tags, true);
  return bID3v1 && bID3v2;
}

void EncMP3X::AbandonRun() {
  FileClose(file_);
  handle_.Close();
  mp3Buffer_ = {};
}

} // namespace trackfuse
