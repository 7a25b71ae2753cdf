#include "Control/encoders/EncOPUS.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Control/stream/EncoderLimits.h"

namespace trackfuse {

namespace {

// Channel mapping family 0: mono or stereo, no mapping table.
constexpr int kMappingFamilyMonoStereo = 0;

constexpr opus_int32 kApplicationOf[] = {OPUS_APPLICATION_AUDIO, OPUS_APPLICATION_VOIP,
                                         OPUS_APPLICATION_RESTRICTED_LOWDELAY};

} // namespace

EncOPUS::~EncOPUS() {
  if (!encoder_) return;
  try {
    DeInit();
  } catch (const ComponentError&) {
  }
}

int32_t EncOPUS::BitrateFor(int32_t lSampleRate, int16_t nChannels) const {
  if (lBitrateKbps_ != 0) return lBitrateKbps_ * 1000;
  // As opusenc chooses: 64 kbit/s a stream and 32 more where it is coupled,
  // lowered below 44.1 kHz by (rate + 16 kHz) / 64 kHz.
  const int32_t lBase = nChannels == 2 ? 96000 : 64000;
  const int32_t lRate = lSampleRate < 44100 ? lSampleRate : 48000;
  const int32_t lKhz = std::clamp((lRate + 1000) / 1000, 8, 48);
  return lBase * (lKhz + 16) / 64;
}

std::string EncOPUS::Refusal(const EncoderInput& input) const {
  if (input.nChannels != 1 && input.nChannels != 2) return ChannelRefusal("opus", "1 or 2", input);
  if (input.lSampleRate < kMinSampleRate || input.lSampleRate > kMaxSampleRate)
    return RateRefusal("opus", kMinSampleRate, kMaxSampleRate, input);
  return {};
}

int EncOPUS::WritePage(void* user, const unsigned char* page, opus_int32 len) {
  return static_cast<EncOPUS*>(user)->WritePageToFile(page, len) ? 0 : 1;
}

int EncOPUS::CloseStream(void* /*user*/) {
  // The file is ours to close: DeInit closes it and learns of a failure.
  return 0;
}

bool EncOPUS::WritePageToFile(const unsigned char* page, opus_int32 len) {
  if (bPageLost_) return false;
  if (WriteToFile(page, len)) return true;
  bPageLost_ = true;
  iPageErrno_ = LastFileError().iErrno;
  return false;
}

EncOPUS::Comments EncOPUS::MakeComments() const {
  Comments comments(opus_.CommentsCreate(), CommentsRelease{&opus_});
  if (!comments) return comments;
  const std::pair<const char*, std::string> fields[] = {
      {"ARTIST", Artist()},       {"ALBUM", Album()}, {"TITLE", Title()},    {"DATE", SongYear()},
      {"TRACKNUMBER", TrackNr()}, {"GENRE", Genre()}, {"COMMENT", Comment()}};
  for (const auto& [szName, sText] : fields)
    if (!sText.empty() && opus_.CommentsAdd(comments.get(), szName, sText.c_str()) != OPE_OK)
      return Comments(nullptr, CommentsRelease{&opus_});
  return comments;
}

EncOPUS::Encoder EncOPUS::MakeEncoder(OggOpusComments* comments, int32_t srcSampleRate,
                                      int16_t srcChannels) {
  static constexpr OpusEncCallbacks kCallbacks = {&EncOPUS::WritePage, &EncOPUS::CloseStream};
  int iError = OPE_OK;
  Encoder encoder(opus_.EncoderCreateCallbacks(&kCallbacks, this, comments, srcSampleRate,
                                               srcChannels, kMappingFamilyMonoStereo, &iError),
                  EncoderRelease{&opus_});
  if (!encoder || iError != OPE_OK) return Encoder(nullptr, EncoderRelease{&opus_});
  const std::pair<int, opus_int32> settings[] = {
      {OPUS_SET_APPLICATION_REQUEST, kApplicationOf[lApplication_]},
      {OPUS_SET_BITRATE_REQUEST, BitrateFor(srcSampleRate, srcChannels)},
      {OPUS_SET_VBR_REQUEST, lMode_ == kCbr ? 0 : 1},
      {OPUS_SET_VBR_CONSTRAINT_REQUEST, lMode_ == kConstrainedVbr ? 1 : 0},
      {OPUS_SET_COMPLEXITY_REQUEST, lComplexity_},
      {OPE_SET_SERIALNO_REQUEST, serials_.Next()}};
  for (const auto& [iRequest, lValue] : settings)
    if (opus_.EncoderCtl(encoder.get(), iRequest, lValue) != OPE_OK)
      return Encoder(nullptr, EncoderRelease{&opus_});
  return encoder;
}

int32_t EncOPUS::Settle(int iResult) {
  if (bPageLost_) return FailWrite(iPageErrno_);
  return iResult == OPE_OK ? 0 : FailRun(kErrEncoding);
}

int32_t EncOPUS::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                      int16_t srcBitsPerSample, int32_t& cbPCMData) {
  if (encoder_) DeInit();
  if (!Refusal({srcSampleRate, srcChannels, srcBitsPerSample}).empty() || srcBitsPerSample != 16 ||
      !opus_.Available())
    return RefuseInit();

  // The encoder is set up in full before the destination is touched: a
  // setting the library refuses leaves an existing file as it was.
  const Comments comments = MakeComments();
  if (!comments) return RefuseInit();
  Encoder encoder = MakeEncoder(comments.get(), srcSampleRate, srcChannels);
  if (!encoder) return RefuseInit();

  bPageLost_ = false;
  iPageErrno_ = 0;
  if (!CreateFile(dstFilename)) return RefuseInit(LastFileError().iErrno);
  // The header pages go to disk at once: a full disk shows here.
  if (opus_.EncoderFlushHeader(encoder.get()) != OPE_OK || bPageLost_ || FlushFile() != 0) {
    const int iErrno = bPageLost_ ? iPageErrno_ : LastFileError().iErrno;
    encoder.reset();
    return RefuseHeaders(iErrno);
  }

  encoder_ = std::move(encoder);
  nChannels_ = srcChannels;
  StartRun(srcSampleRate, srcChannels, cbPCMData);
  return 0;
}

int32_t EncOPUS::Encode(const void* ptr, int32_t bytes) {
  WholeFrames::Frames frames;
  if (const int32_t r = TakeBlock(ptr, bytes, frames); r != 0) return r;
  const auto [pFrames, nFrames] = frames;
  if (nFrames == 0) return 0;
  // Copied out: the library takes aligned native samples, and ours are
  // little-endian bytes at any address.
  const size_t nSamples = static_cast<size_t>(nFrames) * nChannels_;
  samples_.resize(nSamples);
  std::memcpy(samples_.data(), pFrames, nSamples * kBytesPerSample);
  if (const int32_t r = Settle(opus_.EncoderWrite(encoder_.get(), samples_.data(), nFrames));
      r != 0)
    return r;
  return FlushDue(nFrames) ? FlushFile() : 0;
}

int32_t EncOPUS::DeInit() {
  if (!encoder_) return 0;
  // Taken out first, so that the library state is cleared on every path, a
  // missing export's included (the file record closes itself then).
  Encoder encoder = std::move(encoder_);
  samples_ = {};
  if (Running() && Settle(opus_.EncoderDrain(encoder.get())) == 0) FlushFile();
  encoder.reset();
  return EndFile();
}

} // namespace trackfuse
