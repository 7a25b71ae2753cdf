#pragma once
// Writes the join as WMA through the media service's writer: a one-stream
// profile from the chosen codec format, PCM input matched to the join's,
// seven header attributes from the tags. Also lists the codecs and formats.

#include <cstdint>
#include <filesystem>
#include <string>

#include "Control/stream/WmvcoreBinding.h"
#include "Control/stream/cEncoderTags.h"
#include "platform/wm/WmPtr.h"

namespace trackfuse {

class EncWMA final : public cEncoderTags {
public:
  // Result codes.
  static constexpr int32_t kErrInit = 4;
  static constexpr int32_t kErrNoSample = 4;
  static constexpr int32_t kErrRefused = 5;

  // Bytes per Encode: 8192, less what a last partial sample frame would take.
  static constexpr int32_t kBlockSize = 8192;

  EncWMA();
  ~EncWMA() override;
  EncWMA(const EncWMA&) = delete;
  EncWMA& operator=(const EncWMA&) = delete;

  // The audio codecs and their formats (0-based); empty without the service.
  int32_t CodecsCount() const;
  std::string codecname(int32_t index) const;
  int32_t CodecFormatCount(int32_t codec) const;
  std::string CodecFormatName(int32_t codec, int32_t index) const;
  // False, and the selection kept, for indices outside the lists.
  bool SelectFormat(int32_t codec, int32_t format);
  int32_t SelectedCodec() const { return SelectedCodec_; }
  int32_t SelectedFormat() const { return SelectedFormat_; }

  double BytesProcessed() const override { return BytesProcessed_; }
  std::string Extension() const override { return "wma"; }
  int32_t DeInit() override;
  int32_t Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
               int16_t srcBitsPerSample, int32_t& cbPCMData) override;
  int32_t Encode(const void* ptr, int32_t bytes) override;

private:
  // The writer did not finish the file: it is not whole.
  static constexpr int32_t kErrFinish = 5;

  struct PcmInput {
    int32_t lSampleRate = 0;
    int16_t nChannels = 0;
    int16_t nBitsPerSample = 0;
    int16_t nBlockAlign = 0;
    int32_t lBytesPerSecond = 0;
  };

  int32_t BlockBytes() const;
  // Steps of Init; each false leaves the caller to release the run.
  bool BuildProfile();
  bool CreateWriter();
  bool StartWithInputFormat(uint32_t index);
  void WriteAttributes();
  void WriteAttribute(const char* szName, const std::string& sText);
  void ReleaseRun();

  // The codec lists, from the media service bound by the first call that
  // needs them; null without the service.
  wm::IWMCodecInfo2* Codecs() const;

  // Declared first: the objects below live in its code.
  mutable WmvcoreBinding binder_;
  mutable wm::WmPtr<wm::IWMProfileManager> ProfileManager_;
  mutable wm::WmPtr<wm::IWMCodecInfo2> CodecInfo_;
  int32_t SelectedCodec_ = -1;
  int32_t SelectedFormat_ = -1;

  // One run, from Init to DeInit.
  wm::WmPtr<wm::IWMStreamConfig> StreamConfig_;
  wm::WmPtr<wm::IWMProfile> Profile_;
  wm::WmPtr<wm::IWMWriter> Writer_;
  PcmInput InputFormat_;
  uint64_t SampleClock_ = 0;
  // The dstFilename of the last Init, as a path: measured after every block.
  std::filesystem::path destination_;
  double BytesProcessed_ = 0;
};

} // namespace trackfuse
