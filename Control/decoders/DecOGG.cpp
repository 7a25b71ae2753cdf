#include "Control/decoders/DecOGG.h"

#include <algorithm>
#include <cstring>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

namespace {

// The comment fields read as tags, in this order, named as written here.
// Files name the comment and the year in two ways each; both are kept.
constexpr const char* kTagFields[] = {"artist",      "album",   "title", "genre", "tracknumber",
                                      "description", "comment", "year",  "date"};

// A hole in a stream is reported once per gap; damage makes a few in a row.
// Beyond this many in one read the stream is taken to be damaged to its end.
constexpr int kMaxFailedDecodes = 64;

constexpr uint16_t kMaxChannels = 2;

bool Serves(const VorbisChain::Run& run) {
  return run.lRate >= kMinSamplesPerSec && run.lRate <= kMaxSamplesPerSec && run.lChannels >= 1 &&
         run.lChannels <= kMaxChannels;
}

} // namespace

bool DecOGG::LibrariesReady() {
  return crt_.Available() && ogg_.Available() && vorbis_.Available() && vorbisfile_.Available();
}

int32_t DecOGG::OpenSource(const std::string& Source) {
  if (!LibrariesReady()) return DECOGG_NO_LIBRARY;
  CloseSource();
  if (!FileExists(Source)) return DECOGG_FAILED;
  if (!stream_.Open(Source)) return DECOGG_FAILED;
  if (!ReadChain()) {
    stream_.Close();
    return DECOGG_FAILED;
  }
  // Opening may leave the library past the start: at the second link of a
  // chain whose first is short, or past damage. The audio starts at 0.
  vorbisfile_.TimeSeek(stream_.State(), 0.0);
  DurationMs_ = ClampToInt32(chain_.TotalMs());
  AtEnd_ = false;
  iRun_ = 0;
  lFramesRead_ = 0;
  carry_.Clear();
  held_.clear();
  heldAt_ = 0;
  ReadTags();
  StreamFormat_ = MakePCMFormat(Samplerate(), Channels(), 16);
  return STRM_OK;
}

bool DecOGG::ReadChain() {
  const int nLinks = vorbisfile_.Links(stream_.State());
  std::vector<VorbisLink> links;
  for (int iLink = 0; iLink < nLinks; ++iLink) {
    const auto info = vorbisfile_.Info(stream_.State(), iLink);
    if (!info) return false;
    if (iLink == 0) StreamInfo_ = *info;
    links.push_back({info->lRate, info->lChannels, vorbisfile_.PcmTotal(stream_.State(), iLink)});
  }
  chain_ = VorbisChain(links);
  // The first layout decides whether the file is served at all; a later
  // one out of reach ends the audio with a read failure there.
  return !chain_.Empty() && Serves(chain_[0]);
}

void DecOGG::ReadTags() {
  tags_.ClearTags();
  vorbis_comment* pComment = vorbisfile_.Comment(stream_.State(), VorbisfileBinding::kCurrentLink);
  if (!pComment) return;
  for (const char* szField : kTagFields) {
    // Comment values are UTF-8, as every text of the component is.
    const char* szValue = vorbis_.CommentQuery(pComment, szField, 0);
    if (szValue && *szValue) tags_.AddTag(szField, szValue);
  }
}

int32_t DecOGG::CloseSource() {
  stream_.Close();
  carry_.Clear();
  held_.clear();
  heldAt_ = 0;
  return STRM_OK;
}

const VorbisChain::Run& DecOGG::CurrentRun() const {
  static const VorbisChain::Run kNone;
  return iRun_ < chain_.RunCount() ? chain_[iRun_] : kNone;
}

int32_t DecOGG::AnnounceRun() {
  if (!Serves(CurrentRun())) return DECOGG_FAILED;
  StreamFormat_ = MakePCMFormat(Samplerate(), Channels(), 16);
  return STRM_NEW_FORMAT;
}

bool DecOGG::RunUnannounced() const {
  return static_cast<int64_t>(StreamFormat_.nSamplesPerSec) != CurrentRun().lRate ||
         StreamFormat_.nChannels != CurrentRun().lChannels;
}

int32_t DecOGG::Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) {
  cBytesRead = 0;
  if (!stream_.IsOpen() || cBytes < 0 || (cBytes > 0 && !pBuffer)) return DECOGG_FAILED;
  if (AtEnd_) return STRM_END;
  if (cBytes == 0) return STRM_OK;
  if (RunUnannounced()) return AnnounceRun();
  auto* p = static_cast<uint8_t*>(pBuffer);
  if (!carry_.Empty()) {
    cBytesRead = static_cast<int32_t>(carry_.TakeInto(p, static_cast<size_t>(cBytes)));
    return STRM_OK;
  }
  // The library decodes whole frames only: a smaller request gets the head
  // of one, and the rest waits for the next read.
  const bool bSplit = cBytes < BytesPerFrame();
  uint8_t* pTarget = bSplit ? carry_.Unit(static_cast<size_t>(BytesPerFrame())) : p;
  const long cbDecoded = Decode(pTarget, bSplit ? BytesPerFrame() : cBytes);
  // Runs apart may share a layout: the reader need not hear of it.
  if (cbDecoded == kRunChanged)
    return RunUnannounced() ? AnnounceRun() : Read(pBuffer, cBytes, cBytesRead);
  if (cbDecoded == 0) {
    AtEnd_ = true;
    return STRM_END;
  }
  lFramesRead_ += cbDecoded / BytesPerFrame();
  if (bSplit) {
    carry_.Hold(static_cast<size_t>(cbDecoded));
    cBytesRead = static_cast<int32_t>(carry_.TakeInto(p, static_cast<size_t>(cBytes)));
  } else {
    cBytesRead = static_cast<int32_t>(cbDecoded);
  }
  return STRM_OK;
}

long DecOGG::Decode(void* pBuffer, int32_t cbLength) {
  if (heldAt_ < held_.size()) return TakeHeld(pBuffer, cbLength);
  for (int iTry = 0; iTry < kMaxFailedDecodes; ++iTry) {
    int iLink = 0;
    const long cbDecoded = vorbisfile_.Read(stream_.State(), pBuffer, cbLength, iLink);
    if (cbDecoded < 0) continue; // a hole: the audio goes on after it
    if (cbDecoded == 0) return 0;
    const size_t iRun = chain_.RunOfLink(iLink);
    if (iRun == iRun_) return std::min<long>(cbDecoded, cbLength);
    // The chain goes on in another layout: these samples wait until the
    // reader has been told.
    iRun_ = iRun;
    lFramesRead_ = 0;
    const auto* pBytes = static_cast<const uint8_t*>(pBuffer);
    held_.assign(pBytes, pBytes + std::min<long>(cbDecoded, cbLength));
    heldAt_ = 0;
    return kRunChanged;
  }
  return 0;
}

long DecOGG::TakeHeld(void* pBuffer, int32_t cbLength) {
  const size_t cbWhole = static_cast<size_t>(cbLength - cbLength % BytesPerFrame());
  const size_t cb = std::min(cbWhole, held_.size() - heldAt_);
  std::memcpy(pBuffer, held_.data() + heldAt_, cb);
  heldAt_ += cb;
  if (heldAt_ == held_.size()) {
    held_.clear();
    heldAt_ = 0;
  }
  return static_cast<long>(cb);
}

int32_t DecOGG::SeekTo(int32_t Value, int32_t Mode) {
  if (!stream_.IsOpen()) return DECOGG_FAILED;
  double dSeconds = 0;
  if (Mode == SEEK_PERCENT) {
    if (Value < 0 || Value > 100) return DECOGG_OUT_OF_RANGE;
    dSeconds = Value * (DurationMs_ / 1000.0 / 100.0);
  } else if (Mode == SEEK_SECONDS) {
    if (Value < 0 || Value > DurationMs_ / 1000.0) return DECOGG_OUT_OF_RANGE;
    dSeconds = Value;
  } else {
    return DECOGG_OUT_OF_RANGE;
  }
  carry_.Clear();
  held_.clear();
  heldAt_ = 0;
  // A run in another layout is announced by the next read.
  iRun_ = chain_.RunAt(dSeconds);
  const VorbisChain::Run& run = CurrentRun();
  const double dIntoRun = std::max(dSeconds - static_cast<double>(run.msStart) / 1000.0, 0.0);
  lFramesRead_ =
      std::min<int64_t>(RoundHalfEven(dIntoRun * static_cast<double>(run.lRate)), run.lFrames);
  // The library refuses a target at the very end (the duration is rounded
  // to whole milliseconds, so it may even lie past it): there is nothing
  // left to read from there.
  AtEnd_ = iRun_ + 1 >= chain_.RunCount() && lFramesRead_ >= run.lFrames;
  if (!AtEnd_) vorbisfile_.TimeSeek(stream_.State(), dSeconds);
  return STRM_OK;
}

int32_t DecOGG::Bitrate() const { return ClampToInt32(StreamInfo_.lBitrateNominal); }

int32_t DecOGG::Position() const {
  if (CurrentRun().lRate <= 0) return 0;
  return ClampToInt32(chain_.MsAt(iRun_, lFramesRead_));
}

} // namespace trackfuse
