#include "Control/encoders/EncFLAC.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "Control/stream/EncoderLimits.h"

namespace trackfuse {

namespace {

constexpr const char* kTarget = "flac";
// Input frames per block handed to the encoder.
constexpr int32_t kFramesPerBlock = 4096;
// As `flac` places them: a seek point every ten seconds.
constexpr int64_t kSeekSpacingMs = 10000;
constexpr uint64_t kMostSeekPoints = 32768;
// The length a seek table is sized for when the join's is not known.
constexpr int64_t kUnknownLengthMs = 3600 * 1000;

// The rates a frame header can name itself: those keep the stream in the
// format's streamable subset.
bool SubsetRate(int32_t lRate) { return lRate <= 65535 || lRate % 10 == 0; }

// Little-endian PCM of 8 (unsigned), 16 or 24 bits to libFLAC's samples.
void ToSamples(const uint8_t* p, size_t nSamples, int16_t nBits, FLAC__int32* out) {
  switch (nBits) {
  case 8:
    for (size_t i = 0; i < nSamples; ++i)
      out[i] = FLAC__int32{p[i]} - 0x80;
    break;
  case 16:
    for (size_t i = 0; i < nSamples; ++i, p += 2)
      out[i] = static_cast<int16_t>(p[0] | (p[1] << 8));
    break;
  default:
    for (size_t i = 0; i < nSamples; ++i, p += 3)
      out[i] = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) |
                                    (uint32_t{p[2]} << 24)) >>
               8;
    break;
  }
}

} // namespace

EncFLAC::~EncFLAC() {
  try {
    DeInit();
    Release();
  } catch (const ComponentError&) {
  }
}

std::string EncFLAC::Refusal(const EncoderInput& input) const {
  if (input.nChannels < 1 || input.nChannels > kMaxChannels)
    return ChannelRefusal(kTarget, "1 to 8", input);
  if (input.lSampleRate < kMinSampleRate || input.lSampleRate > kMaxSampleRate)
    return RateRefusal(kTarget, kMinSampleRate, kMaxSampleRate, input);
  if (input.nBitsPerSample != 8 && input.nBitsPerSample != 16 && input.nBitsPerSample != 24)
    return WidthRefusal(kTarget, "8, 16 or 24", input);
  return {};
}

int64_t EncFLAC::MostMilliseconds(const EncoderInput& input) const {
  if (input.lSampleRate <= 0) return -1;
  constexpr int64_t kMostSamples = (int64_t{1} << 36) - 1;
  return kMostSamples * 1000 / input.lSampleRate;
}

bool EncFLAC::MakeMetadata(int64_t msExpected, int32_t lSampleRate, bool bSeekable) {
  comments_ = flac_.MetadataNew(FLAC__METADATA_TYPE_VORBIS_COMMENT);
  if (!comments_) return false;
  // As the Ogg target names them, one each; empty texts too.
  const std::pair<const char*, std::string> texts[] = {
      {"ARTIST", Artist()},       {"ALBUM", Album()}, {"TITLE", Title()},    {"DATE", SongYear()},
      {"TRACKNUMBER", TrackNr()}, {"GENRE", Genre()}, {"COMMENT", Comment()}};
  for (const auto& [name, value] : texts) {
    FLAC__StreamMetadata_VorbisComment_Entry entry{};
    if (!flac_.CommentEntryFromPair(&entry, name, value.c_str())) return false;
    const bool bAppended = flac_.AppendComment(comments_, entry);
    std::free(entry.entry);
    if (!bAppended) return false;
  }
  seekPoints_.clear();
  iNextSeekPoint_ = 0;
  // A pipe cannot be gone back over: its seek table would stay empty.
  if (!bSeekable) return true;
  // Sized for the expected length and some more, since a header's length is a claim.
  const int64_t msRoom =
      msExpected >= 0 ? msExpected + msExpected / 8 + kSeekSpacingMs : kUnknownLengthMs;
  const uint64_t nRoom = static_cast<uint64_t>(msRoom) * static_cast<uint64_t>(lSampleRate) / 1000;
  nSeekSpacing_ = std::max<uint64_t>(static_cast<uint64_t>(kSeekSpacingMs) *
                                         static_cast<uint64_t>(lSampleRate) / 1000,
                                     nRoom / kMostSeekPoints + 1);
  seekPoints_.resize(static_cast<size_t>(nRoom / nSeekSpacing_ + 1));
  seekTable_ = flac_.MetadataNew(FLAC__METADATA_TYPE_SEEKTABLE);
  return seekTable_ &&
         flac_.AppendPlaceholders(seekTable_, static_cast<uint32_t>(seekPoints_.size()));
}

void EncFLAC::FreeMetadata() {
  if (comments_) flac_.MetadataDelete(std::exchange(comments_, nullptr));
  if (seekTable_) flac_.MetadataDelete(std::exchange(seekTable_, nullptr));
}

void EncFLAC::Release() {
  if (encoder_) flac_.EncoderDelete(std::exchange(encoder_, nullptr));
  FreeMetadata();
}

int32_t EncFLAC::RefuseInit(int iErrno, int32_t lFault) {
  Release();
  FailRun(lFault, iErrno);
  EndRun();
  return kErrInit;
}

int32_t EncFLAC::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                      int16_t srcBitsPerSample, int32_t& cbPCMData) {
  if (Started()) DeInit();
  const int64_t msExpected = msExpected_;
  msExpected_ = -1;
  if (dstFilename.empty() || !Refusal({srcSampleRate, srcChannels, srcBitsPerSample}).empty() ||
      !flac_.Available())
    return RefuseInit();

  // Everything the library can refuse is settled before the file is made.
  encoder_ = flac_.EncoderNew();
  if (!encoder_ || !flac_.SetChannels(encoder_, static_cast<uint32_t>(srcChannels)) ||
      !flac_.SetBitsPerSample(encoder_, static_cast<uint32_t>(srcBitsPerSample)) ||
      !flac_.SetSampleRate(encoder_, static_cast<uint32_t>(srcSampleRate)) ||
      !flac_.SetCompressionLevel(encoder_, static_cast<uint32_t>(CompressionLevel_)) ||
      !flac_.SetStreamableSubset(encoder_, SubsetRate(srcSampleRate)))
    return RefuseInit();

  file_ = FileCreateDestination(dstFilename);
  if (!file_.IsOpen()) return RefuseInit(LastFileError().iErrno);
  // Only a regular file is gone back over: a device (/dev/null) seeks
  // nowhere, so it takes the stream a pipe gets.
  bSeekable_ = FileIsRegular(file_);
  const bool bMetadata = MakeMetadata(msExpected, srcSampleRate, bSeekable_);
  FLAC__StreamMetadata* blocks[] = {comments_, seekTable_};
  if (!bMetadata || !flac_.SetMetadata(encoder_, blocks, seekTable_ ? 2 : 1)) {
    FileClose(file_);
    return RefuseInit();
  }

  bWriteFailed_ = false;
  iWriteErrno_ = 0;
  cbWritten_ = cbExtent_ = 0;
  written_ = {};
  bHaveFinalTotals_ = false;
  // The header goes to the disk at once: a full disk shows here.
  const FLAC__StreamEncoderInitStatus status =
      flac_.InitStream(encoder_, &EncFLAC::OnWrite, bSeekable_ ? &EncFLAC::OnSeek : nullptr,
                       bSeekable_ ? &EncFLAC::OnTell : nullptr, &EncFLAC::OnMetadata, this);
  if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK || FileFlush(file_) != 0) {
    const bool bWrite = bWriteFailed_ || LastFileError().iErrno != 0;
    const int iErrno = bWriteFailed_ ? iWriteErrno_ : LastFileError().iErrno;
    FileClose(file_);
    return RefuseInit(iErrno, bWrite ? kErrWriteFailed : kErrInit);
  }
  cbAudioStart_ = cbWritten_;
  written_.cbEnd = cbWritten_;

  nChannels_ = srcChannels;
  nBits_ = srcBitsPerSample;
  partialFrame_.clear();
  cbPCMData = kFramesPerBlock * srcChannels * ((srcBitsPerSample + 7) / 8);
  BeginRun();
  return 0;
}

FLAC__StreamEncoderWriteStatus EncFLAC::OnWrite(const FLAC__StreamEncoder*, const FLAC__byte* p,
                                                size_t cb, uint32_t nSamples, uint32_t,
                                                void* self) {
  return static_cast<EncFLAC*>(self)->WriteOut(p, cb, nSamples)
             ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
             : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

bool EncFLAC::WriteOut(const uint8_t* p, size_t cb, uint32_t nSamples) {
  if (bWriteFailed_) return false;
  const uint64_t cbStart = cbWritten_;
  bool bWritten = true;
  while (bWritten && cb > 0) {
    const auto cbPart = static_cast<int32_t>(std::min<size_t>(cb, INT32_MAX));
    bWritten = FileWrite(file_, p, cbPart) == cbPart;
    p += cbPart;
    cb -= static_cast<size_t>(cbPart);
    cbWritten_ += static_cast<uint64_t>(cbPart);
  }
  // A frame reaches the disk in one write, so that the file always ends on
  // a whole one; metadata waits for the next flush.
  if (bWritten && nSamples > 0) bWritten = FileFlush(file_) == 0;
  if (!bWritten) {
    bWriteFailed_ = true;
    iWriteErrno_ = LastFileError().iErrno;
    return false;
  }
  cbExtent_ = std::max(cbExtent_, cbWritten_);
  // Metadata is gone back over at the end; only frames move the mark.
  if (nSamples == 0 || cbStart < written_.cbEnd) return true;
  const auto cbFrame = static_cast<uint32_t>(cbWritten_ - cbStart);
  FlacStreamTotals& totals = written_.totals;
  totals.cbMinFrame = totals.cbMinFrame == 0 ? cbFrame : std::min(totals.cbMinFrame, cbFrame);
  totals.cbMaxFrame = std::max(totals.cbMaxFrame, cbFrame);
  PlaceSeekPoints(cbStart, nSamples);
  totals.nSamples += nSamples;
  written_.cbEnd = cbWritten_;
  return true;
}

void EncFLAC::PlaceSeekPoints(uint64_t cbFrameStart, uint32_t nSamples) {
  const uint64_t nFirst = written_.totals.nSamples;
  while (iNextSeekPoint_ < seekPoints_.size() &&
         iNextSeekPoint_ * nSeekSpacing_ < nFirst + nSamples) {
    seekPoints_[iNextSeekPoint_++] = {nFirst, cbFrameStart - cbAudioStart_,
                                      static_cast<uint16_t>(nSamples)};
  }
}

FLAC__StreamEncoderSeekStatus EncFLAC::OnSeek(const FLAC__StreamEncoder*, FLAC__uint64 at,
                                              void* self) {
  auto& enc = *static_cast<EncFLAC*>(self);
  if (enc.bWriteFailed_) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
  if (FileSeek(enc.file_, static_cast<int64_t>(at), FILE_BEGIN) == static_cast<int64_t>(at)) {
    // Rewrites of the head follow: they are not counted as output.
    enc.cbWritten_ = at;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
  }
  // The seek wrote out what was pending: that is where it failed.
  enc.bWriteFailed_ = true;
  enc.iWriteErrno_ = LastFileError().iErrno;
  return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus EncFLAC::OnTell(const FLAC__StreamEncoder*, FLAC__uint64* at,
                                              void* self) {
  *at = static_cast<EncFLAC*>(self)->cbWritten_;
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

void EncFLAC::OnMetadata(const FLAC__StreamEncoder*, const FLAC__StreamMetadata* m, void* self) {
  auto& enc = *static_cast<EncFLAC*>(self);
  if (m->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  enc.finalTotals_ = {m->data.stream_info.total_samples, m->data.stream_info.min_framesize,
                      m->data.stream_info.max_framesize};
  enc.bHaveFinalTotals_ = true;
}

int32_t EncFLAC::FailLibrary() {
  return bWriteFailed_ ? FailWrite(iWriteErrno_) : FailRun(kErrEncoding);
}

int32_t EncFLAC::Encode(const void* ptr, int32_t bytes) {
  if (const int32_t lGate = Gate(); lGate != 0) return lGate;
  if (bytes <= 0 || !ptr) return kErrEmptyBlock;

  const auto* pBlock = static_cast<const uint8_t*>(ptr);
  size_t cbPcm = static_cast<size_t>(bytes);
  if (!partialFrame_.empty()) {
    joinedBlock_.assign(partialFrame_.begin(), partialFrame_.end());
    joinedBlock_.insert(joinedBlock_.end(), pBlock, pBlock + cbPcm);
    pBlock = joinedBlock_.data();
    cbPcm = joinedBlock_.size();
  }
  // Whole frames only: one cut at the end of the block is finished by the next.
  const size_t cbFrame = static_cast<size_t>(nChannels_) * static_cast<size_t>((nBits_ + 7) / 8);
  const size_t nFrames = cbPcm / cbFrame;
  const size_t cbWhole = nFrames * cbFrame;
  partialFrame_.assign(pBlock + cbWhole, pBlock + cbPcm);
  if (nFrames == 0) return 0;
  samples_.resize(nFrames * static_cast<size_t>(nChannels_));
  ToSamples(pBlock, samples_.size(), nBits_, samples_.data());
  return flac_.ProcessInterleaved(encoder_, samples_.data(), static_cast<uint32_t>(nFrames))
             ? 0
             : FailLibrary();
}

void EncFLAC::CutToWholeFrames() {
  // A pipe's stream ends where the writes stopped.
  if (!bSeekable_) return;
  // The MD5 covers samples that did not reach the disk: it is left unknown.
  const FlacStreamTotals& kept = written_.totals;
  const bool bCut = FileTruncate(file_, static_cast<int64_t>(written_.cbEnd)) == 0 &&
                    FlacStreamHeader::RewriteStreamInfo(file_, kept) &&
                    FlacStreamHeader::RewriteSeekTable(
                        file_, FlacStreamHeader::PointsWithin(seekPoints_, kept.nSamples));
  if (!bCut) FailWrite(LastFileError().iErrno);
}

int32_t EncFLAC::DeInit() {
  if (!Started()) return 0;
  partialFrame_.clear();
  joinedBlock_ = {};
  if (Running()) {
    // Finishing writes the last frames and goes back over the head.
    if (!flac_.Finish(encoder_))
      FailLibrary();
    else if (FileFlush(file_) != 0)
      FailWrite(LastFileError().iErrno);
    else if (bSeekable_ && bHaveFinalTotals_ &&
             !FlacStreamHeader::RewriteSeekTable(
                 file_, FlacStreamHeader::PointsWithin(seekPoints_, finalTotals_.nSamples)))
      FailWrite(LastFileError().iErrno);
  } else {
    flac_.Finish(encoder_);
  }
  if (!Running()) CutToWholeFrames();
  Release();
  if (FileClose(file_) != 0) FailWrite(LastFileError().iErrno);
  EndRun();
  return Fault().lCode;
}

} // namespace trackfuse
