#pragma once
// Writes the join as Ogg Vorbis through libvorbis, libvorbisenc and libogg,
// bound by name at run time; the tags go into the comment header. A page is
// forced out and written once per second of input, so a killed join leaves
// a file readable to its last second; after a failed write the stream ends
// on its last whole packet.

#include <cstdint>
#include <memory>
#include <string>

#include "Control/encoders/OggFileRun.h"
#include "Control/encoders/OggSerials.h"
#include "Control/encoders/OggVorbisStream.h"
#include "Control/encoders/VorbisEncBinding.h"

namespace trackfuse {

class EncOGG final : public OggFileRun {
public:
  // Result codes, beside the shared ones.
  static constexpr int32_t kErrNoBuffer = 7;

  // The input rates libvorbis sets up an encoder for in quality mode; the
  // bitrate mode takes narrower ones, by bit rate.
  static constexpr int32_t kMinSampleRate = 1;
  static constexpr int32_t kMaxSampleRate = 200000;

  EncOGG();
  ~EncOGG() override;
  EncOGG(const EncOGG&) = delete;
  EncOGG& operator=(const EncOGG&) = delete;

  // 1: quality mode, 0: bitrate mode; other values make Init fail.
  int32_t EncoderMode() const { return EncoderMode_; }
  void EncoderMode(int32_t v) { EncoderMode_ = v; }
  // 0..1; a value outside keeps the old one.
  float Quality() const { return Quality_; }
  void Quality(float v) {
    if (v >= 0.0f && v <= 1.0f) Quality_ = v;
  }
  // Bits per second; -1 leaves the limit to the library.
  int32_t BitrateNominal() const { return BitrateNominal_; }
  void BitrateNominal(int32_t v) { BitrateNominal_ = v; }
  int32_t BitrateMaximal() const { return BitrateMaximal_; }
  void BitrateMaximal(int32_t v) { BitrateMaximal_ = v; }
  int32_t BitrateMinimal() const { return BitrateMinimal_; }
  void BitrateMinimal(int32_t v) { BitrateMinimal_ = v; }

  std::string Extension() const override { return "ogg"; }
  int32_t DeInit() override;
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  int32_t Encode(const void* ptr, int32_t bytes) override;
  std::string Refusal(const EncoderInput& input) const override;

private:
  // The library failed while encoding.
  static constexpr int32_t kErrEncoding = 8;

  // Binds libogg and libvorbis by the first Init that needs them.
  bool LibrariesReady();
  VorbisEncoding Encoding() const;
  VorbisComments Comments() const;
  // Writes a page into the run's file and counts it into BytesProcessed.
  bool WritePageToFile(const ogg_page& page);
  // The result of a stream call as Encode and DeInit report it: a failure
  // fails the run.
  int32_t Settle(OggVorbisStream::Result result);
  // Forces the packets made so far out in a page and onto the disk.
  int32_t FlushToDisk();

  // Declared before the stream, which calls it (and the base's libogg)
  // until it is gone.
  VorbisEncBinding vorbis_;

  OggSerials serials_;
  // Made once: the stream calls it for every page.
  OggVorbisStream::PageWriter writePage_;

  // State of one run, from Init to DeInit.
  std::unique_ptr<OggVorbisStream> stream_;
  int16_t nChannels_ = 0;

  int32_t EncoderMode_ = 1;
  float Quality_ = 0.4f;
  int32_t BitrateNominal_ = 128000;
  int32_t BitrateMaximal_ = -1;
  int32_t BitrateMinimal_ = -1;
};

} // namespace trackfuse
