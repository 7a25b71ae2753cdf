#pragma once
// Writes the join as Ogg Opus through libopusenc (and the libopus it
// loads), bound by name at run time. The library resamples any input rate
// to Opus's 48 kHz and records the input's in the header; its pages come to
// us through callbacks and go into the run's file, which is flushed once
// per second of input: a killed join leaves it readable to its last page
// on disk. After a failed write the stream ends on its last whole packet.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Control/encoders/OggFileRun.h"
#include "Control/encoders/OggSerials.h"
#include "Control/encoders/OpusEncBinding.h"

namespace trackfuse {

class EncOPUS final : public OggFileRun {
public:
  static constexpr int32_t kMinSampleRate = 100;
  static constexpr int32_t kMaxSampleRate = 768000;

  // Bit rates a host may ask for, kbit/s; 0 takes the default.
  static constexpr int32_t kMinBitrateKbps = 6;
  static constexpr int32_t kMaxBitrateKbps = 512;

  enum Mode : int32_t { kVbr = 0, kConstrainedVbr = 1, kCbr = 2 };
  enum Application : int32_t { kAudio = 0, kVoice = 1, kLowDelay = 2 };

  EncOPUS() = default;
  ~EncOPUS() override;
  EncOPUS(const EncOPUS&) = delete;
  EncOPUS& operator=(const EncOPUS&) = delete;

  // Every setter keeps the old value for one outside its range.
  // kbit/s; 0: as opusenc, 96 for stereo and 64 for mono at 44.1 kHz and
  // up, less below.
  int32_t BitrateKbps() const { return lBitrateKbps_; }
  void BitrateKbps(int32_t v) {
    if (v == 0 || (v >= kMinBitrateKbps && v <= kMaxBitrateKbps)) lBitrateKbps_ = v;
  }
  int32_t BitrateMode() const { return lMode_; }
  void BitrateMode(int32_t v) {
    if (v >= kVbr && v <= kCbr) lMode_ = v;
  }
  int32_t Complexity() const { return lComplexity_; }
  void Complexity(int32_t v) {
    if (v >= 0 && v <= 10) lComplexity_ = v;
  }
  int32_t ApplicationKind() const { return lApplication_; }
  void ApplicationKind(int32_t v) {
    if (v >= kAudio && v <= kLowDelay) lApplication_ = v;
  }
  // The bit rate a run of this input gets, bits per second.
  int32_t BitrateFor(int32_t lSampleRate, int16_t nChannels) const;

  std::string Extension() const override { return "opus"; }
  int32_t DeInit() override;
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  int32_t Encode(const void* ptr, int32_t bytes) override;
  std::string Refusal(const EncoderInput& input) const override;

private:
  // The library failed while encoding.
  static constexpr int32_t kErrEncoding = 8;

  struct CommentsRelease {
    const OpusEncBinding* opus;
    void operator()(OggOpusComments* p) const { opus->CommentsDestroy(p); }
  };
  struct EncoderRelease {
    const OpusEncBinding* opus;
    void operator()(OggOpusEnc* p) const { opus->EncoderDestroy(p); }
  };
  using Comments = std::unique_ptr<OggOpusComments, CommentsRelease>;
  using Encoder = std::unique_ptr<OggOpusEnc, EncoderRelease>;

  // The library's page and close callbacks; user is the encoder.
  static int WritePage(void* user, const unsigned char* page, opus_int32 len);
  static int CloseStream(void* user);

  Comments MakeComments() const;
  // The encoder with every setting made; null when the library refuses one.
  Encoder MakeEncoder(OggOpusComments* comments, int32_t srcSampleRate, int16_t srcChannels);
  bool WritePageToFile(const unsigned char* page, opus_int32 len);
  // What a call of the library left: a failed page write fails the run as
  // a write, any other failure as the library's.
  int32_t Settle(int iResult);

  // Declared before the encoder, which calls it until it is gone.
  OpusEncBinding opus_;
  OggSerials serials_;

  // State of one run, from Init to DeInit.
  Encoder encoder_{nullptr, EncoderRelease{&opus_}};
  // Set by the first page that did not reach the file whole; later pages are
  // dropped, so the file holds no stream with a hole.
  bool bPageLost_ = false;
  int iPageErrno_ = 0;
  int16_t nChannels_ = 0;
  std::vector<opus_int16> samples_;

  int32_t lBitrateKbps_ = 0;
  int32_t lMode_ = kVbr;
  int32_t lComplexity_ = 10;
  int32_t lApplication_ = kAudio;
};

} // namespace trackfuse
