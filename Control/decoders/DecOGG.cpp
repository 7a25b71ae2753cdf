#include "Control/decoders/DecOGG.h"

#include <algorithm>

#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

namespace {

// The comment fields read as tags, in this order, named as written here.
constexpr const char* kTagFields[] = {"artist", "album",       "title",
                                      "genre",  "tracknumber", "description"};

// A hole in a stream is reported once per gap; damage makes a few in a row.
// Beyond this many in one read the stream is taken to be damaged to its end.
constexpr int kMaxFailedDecodes = 64;

constexpr uint16_t kMaxChannels = 2;

} // namespace

bool DecOGG::LibrariesReady() {
  return crt_.Available() && ogg_.Available() && vorbis_.Available() && vorbisfile_.Available();
}

int32_t DecOGG::OpenSource(const std::string& Source) {
  if (!LibrariesReady()) return DECOGG_NO_LIBRARY;
  CloseSource();
  if (!FileExists(Source)) return DECOGG_FAILED;
  if (!stream_.Open(Source)) return DECOGG_FAILED;
  const auto info = vorbisfile_.Info(stream_.State(), VorbisfileBinding::kCurrentLink);
  if (!info || info->lRate < kMinSamplesPerSec || info->lRate > kMaxSamplesPerSec ||
      info->lChannels < 1 || info->lChannels > kMaxChannels) {
    stream_.Close();
    return DECOGG_FAILED;
  }
  StreamInfo_ = *info;
  // Opening may leave the library past the start: at the second link of a
  // chain whose first is short, or past damage. The audio starts at 0.
  vorbisfile_.TimeSeek(stream_.State(), 0.0);
  lTotalFrames_ =
      std::max<int64_t>(vorbisfile_.PcmTotal(stream_.State(), VorbisfileBinding::kCurrentLink), 0);
  DurationMs_ = MsOfUnits(lTotalFrames_, info->lRate);
  AtEnd_ = false;
  lFramesRead_ = 0;
  carry_.Clear();
  ReadTags();
  StreamFormat_ = MakePCMFormat(Samplerate(), Channels(), 16);
  return STRM_OK;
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
  return STRM_OK;
}

int32_t DecOGG::Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) {
  cBytesRead = 0;
  if (!stream_.IsOpen() || cBytes < 0 || (cBytes > 0 && !pBuffer)) return DECOGG_FAILED;
  if (AtEnd_) return STRM_END;
  if (cBytes == 0) return STRM_OK;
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
  for (int iTry = 0; iTry < kMaxFailedDecodes; ++iTry) {
    int iLink = 0;
    const long cbDecoded = vorbisfile_.Read(stream_.State(), pBuffer, cbLength, iLink);
    if (cbDecoded < 0) continue; // a hole: the audio goes on after it
    if (cbDecoded == 0) return 0;
    // A chained file may go on in another layout; its samples would be
    // taken for this one's, so the audio ends where the layout changes.
    const auto info = vorbisfile_.Info(stream_.State(), iLink);
    if (!info || info->lRate != StreamInfo_.lRate || info->lChannels != StreamInfo_.lChannels)
      return 0;
    return std::min<long>(cbDecoded, cbLength);
  }
  return 0;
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
  lFramesRead_ = std::min<int64_t>(RoundHalfEven(dSeconds * static_cast<double>(StreamInfo_.lRate)),
                                   lTotalFrames_);
  // The library refuses a target at the very end (the duration is rounded
  // to whole milliseconds, so it may even lie past it): there is nothing
  // left to read from there.
  AtEnd_ = lFramesRead_ >= lTotalFrames_;
  if (!AtEnd_) vorbisfile_.TimeSeek(stream_.State(), dSeconds);
  return STRM_OK;
}

int32_t DecOGG::Bitrate() const { return ClampToInt32(StreamInfo_.lBitrateNominal); }

int32_t DecOGG::Position() const { return MsOfUnits(lFramesRead_, StreamInfo_.lRate); }

} // namespace trackfuse
