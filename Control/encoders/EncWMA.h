#pragma once
// Writes the join as WMA through the media service's writer: a one-stream
// profile from the chosen codec format, the join's PCM as the writer's
// input (it converts rate and channels), seven header attributes from the
// tags. Also lists the codecs and formats.

#include <cstdint>
#include <string>

#include "Control/stream/WmvcoreBinding.h"
#include "Control/stream/cEncoderRun.h"
#include "platform/wm/WmPtr.h"

namespace trackfuse {

class EncWMA final : public cEncoderRun {
public:
  // Result codes besides the shared ones.
  static constexpr int32_t kErrInit = 4;
  static constexpr int32_t kErrNoSample = 4;
  // The writer refused a block, not for its file.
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
  std::string Refusal(const EncoderInput& input) const override;
  int64_t MostMilliseconds(const EncoderInput& input) const override;
  std::string LengthLimit() const override { return "ASF's 32-bit milliseconds"; }

private:
  // The writer did not finish the file, not for a failed write.
  static constexpr int32_t kErrFinish = 5;

  int32_t BlockBytes() const;
  // Steps of Init; each false leaves the caller to release the run.
  bool BuildProfile();
  bool CreateWriter(const std::string& dstFilename);
  // The input format set and the writer started: BeginWriting's answer.
  wm::HRESULT StartWriting();
  void WriteAttributes();
  void WriteAttribute(const char* szName, const std::string& sText);
  // Ends an Init that failed: nothing of the run stays, the fault is kept.
  // Init's answer 4; the fault keeps lFault (9 where a write failed).
  int32_t FailInit(int iErrno = 0, int32_t lFault = kErrInit);
  void ReadBytesWritten();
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
  wm::WmPtr<wm::IWMWriterAdvanced> Statistics_; // the same writer
  WAVEFORMATEX InputFormat_{};
  uint64_t SampleClock_ = 0;
  double BytesProcessed_ = 0;
};

} // namespace trackfuse
