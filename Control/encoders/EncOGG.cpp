#include "Control/encoders/EncOGG.h"

#include "Control/stream/EncoderLimits.h"

namespace trackfuse {

namespace {

// Interleaved little-endian 16-bit samples to one float array per channel,
// full scale -32768 at -1.0.
void Deinterleave(const uint8_t* pcm, int nFrames, int nChannels, float** channels) {
  for (int i = 0; i < nFrames; ++i)
    for (int c = 0; c < nChannels; ++c, pcm += OggFileRun::kBytesPerSample) {
      const auto sample = static_cast<int16_t>(pcm[0] | (pcm[1] << 8));
      channels[c][i] = static_cast<float>(sample) / 32768.0f;
    }
}

} // namespace

EncOGG::EncOGG() : writePage_([this](const ogg_page& page) { return WritePageToFile(page); }) {}

bool EncOGG::LibrariesReady() {
  // Vorbis is tried only when Ogg loaded; a half-bound pair is given up.
  if (Ogg().Available() && vorbis_.Available()) return true;
  Ogg().Unload();
  vorbis_.Unload();
  return false;
}

EncOGG::~EncOGG() {
  if (!stream_) return;
  try {
    DeInit();
  } catch (const ComponentError&) {
  }
}

VorbisEncoding EncOGG::Encoding() const {
  VorbisEncoding encoding;
  encoding.bQualityMode = EncoderMode_ == 1;
  encoding.fQuality = Quality_;
  encoding.lMaximal = BitrateMaximal_;
  encoding.lNominal = BitrateNominal_;
  encoding.lMinimal = BitrateMinimal_;
  return encoding;
}

VorbisComments EncOGG::Comments() const {
  // Every field, also when empty. The year and the comment go in twice, as
  // readers look for one name or the other: "year" is what older files of
  // ours hold, DATE what most readers take.
  return {{"artist", Artist()}, {"album", Album()},         {"title", Title()},
          {"year", SongYear()}, {"DATE", SongYear()},       {"tracknumber", TrackNr()},
          {"genre", Genre()},   {"description", Comment()}, {"comment", Comment()}};
}

bool EncOGG::WritePageToFile(const ogg_page& page) {
  return WriteToFile(page.header, static_cast<int32_t>(page.header_len)) &&
         WriteToFile(page.body, static_cast<int32_t>(page.body_len));
}

int32_t EncOGG::Settle(OggVorbisStream::Result result) {
  switch (result) {
  case OggVorbisStream::Result::kOk:
    return 0;
  case OggVorbisStream::Result::kWriteFailed:
    return FailWrite(LastFileError().iErrno);
  case OggVorbisStream::Result::kLibraryFailed:
    break;
  }
  return FailRun(kErrEncoding);
}

int32_t EncOGG::FlushToDisk() {
  if (const int32_t r = Settle(stream_->FlushPages(writePage_)); r != 0) return r;
  return FlushFile();
}

std::string EncOGG::Refusal(const EncoderInput& input) const {
  if (input.nChannels != 1 && input.nChannels != 2) return ChannelRefusal("ogg", "1 or 2", input);
  if (input.lSampleRate < kMinSampleRate || input.lSampleRate > kMaxSampleRate)
    return RateRefusal("ogg", kMinSampleRate, kMaxSampleRate, input);
  return {};
}

int32_t EncOGG::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                     int16_t srcBitsPerSample, int32_t& cbPCMData) {
  if (stream_) DeInit();
  if (!Refusal({srcSampleRate, srcChannels, srcBitsPerSample}).empty() || srcBitsPerSample != 16 ||
      (EncoderMode_ != 0 && EncoderMode_ != 1) || !LibrariesReady())
    return RefuseInit();

  // The encoder is set up in full before the destination is touched: a
  // setting the library refuses leaves an existing file as it was.
  auto stream = std::make_unique<OggVorbisStream>(vorbis_, Ogg());
  if (!stream->Start(srcChannels, srcSampleRate, Encoding(), Comments(), serials_.Next()))
    return RefuseInit();

  if (!CreateFile(dstFilename)) return RefuseInit(LastFileError().iErrno);
  // The header pages go to disk at once: a full disk shows here.
  if (stream->FlushPages(writePage_) != OggVorbisStream::Result::kOk || FlushFile() != 0)
    return RefuseHeaders(LastFileError().iErrno);

  stream_ = std::move(stream);
  nChannels_ = srcChannels;
  StartRun(srcSampleRate, srcChannels, cbPCMData);
  return 0;
}

int32_t EncOGG::Encode(const void* ptr, int32_t bytes) {
  WholeFrames::Frames frames;
  if (const int32_t r = TakeBlock(ptr, bytes, frames); r != 0) return r;
  const auto [pFrames, nFrames] = frames;
  if (nFrames == 0) return 0;
  float** channels = stream_->Buffer(nFrames);
  if (!channels) return FailRun(kErrNoBuffer);
  Deinterleave(pFrames, nFrames, nChannels_, channels);
  if (const int32_t r = Settle(stream_->Wrote(nFrames, writePage_)); r != 0) return r;
  return FlushDue(nFrames) ? FlushToDisk() : 0;
}

int32_t EncOGG::DeInit() {
  if (!stream_) return 0;
  // Taken out first, so that the library state is cleared on every path, a
  // missing export's included (the file record closes itself then).
  const std::unique_ptr<OggVorbisStream> stream = std::move(stream_);
  if (Running() && Settle(stream->Finish(writePage_)) == 0) FlushFile();
  return EndFile();
}

} // namespace trackfuse
