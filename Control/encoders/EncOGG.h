#pragma once
// Writes the join as Ogg Vorbis through libvorbis, libvorbisenc and libogg,
// bound by name at run time; the tags go into the comment header.

#include <cstdint>
#include <string>

#include "Control/stream/cEncoderTags.h"

namespace trackfuse {

class EncOGG final : public cEncoderTags {
public:
  // Result codes.
  static constexpr int32_t kErrInit = 4;
  static constexpr int32_t kErrEmptyBlock = 3;
  static constexpr int32_t kErrNoBuffer = 7;

  static constexpr int32_t kBlockSize = 16384;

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

  double BytesProcessed() const override { return dBytesProcessed_; }
  std::string Extension() const override { return "ogg"; }
  int32_t DeInit() override;
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  int32_t Encode(const void* ptr, int32_t bytes) override;

private:
  // The helper's own members (library bindings, stream state, output file).
  // ...

  int32_t EncoderMode_ = 1;
  float Quality_ = 0.4f;
  int32_t BitrateNominal_ = 128000;
  int32_t BitrateMaximal_ = -1;
  int32_t BitrateMinimal_ = -1;
  double dBytesProcessed_ = 0;
};

} // namespace trackfuse
