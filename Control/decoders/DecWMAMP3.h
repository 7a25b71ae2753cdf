#pragma once
// Windows Media (WMA, the sound of WMV), MP3 and whatever else the media
// service's reader decodes (MP4/M4A, Matroska/WebM, Ogg Opus, WavPack, MP2,
// AC-3, ADTS AAC, the sound of common video files), delivered as 16-bit PCM,
// with the header's duration, bitrate and tags.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/stream/WmvcoreBinding.h"
#include "Control/stream/cSoundInf.h"
#include "Control/stream/cSoundSTRM.h"
#include "platform/wm/WmPtr.h"

namespace trackfuse {

// Result codes besides STRM_OK and STRM_END.
inline constexpr int32_t DECWMA_CANT_OPEN = 1; // the reader cannot open the file; nothing open
inline constexpr int32_t DECWMA_NO_READER = 3; // the media service is missing
inline constexpr int32_t DECWMA_OUT_OF_RANGE = 4;
inline constexpr int32_t DECWMA_UNUSABLE = 12; // opened, but no 16-bit PCM, range or header

class DecWMAMP3 final : public cSoundSTRM, public cSoundInf {
public:
  DecWMAMP3();
  ~DecWMAMP3() override;
  DecWMAMP3(const DecWMAMP3&) = delete;
  DecWMAMP3& operator=(const DecWMAMP3&) = delete;

  std::string DisplayName() const { return "Windows Media Audio"; }

  // cSoundSTRM
  const cSoundInf& Info() const override { return *this; }
  std::vector<std::string> Extensions() const override {
    return {"wma",  "mp3", "wmv", "m4a",  "mp4", "m4v", "mov", "aac",
            "opus", "mka", "mkv", "webm", "wv",  "mp2", "ac3"};
  }
  bool EndOfStream() const override { return AtEnd_; }
  bool Seekable() const override { return true; }
  const WAVEFORMATEX* WFXPointer() const override { return &StreamFormat_; }
  int32_t OpenSource(const std::string& Source) override;
  int32_t CloseSource() override;
  int32_t Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) override;
  int32_t SeekTo(int32_t Value, int32_t Mode) override;

  // cSoundInf
  const StrmTags& Tags() const override { return Tags_; }
  bool Force16Bit() const override { return true; }
  int32_t Samplerate() const override { return static_cast<int32_t>(StreamFormat_.nSamplesPerSec); }
  int16_t Channels() const override { return static_cast<int16_t>(StreamFormat_.nChannels); }
  int16_t BitsPerSample() const override {
    return static_cast<int16_t>(StreamFormat_.wBitsPerSample);
  }
  int32_t Bitrate() const override { return BitrateAttr_; }
  int32_t Position() const override;
  int32_t Duration() const override;

private:
  // The media service is bound, and its reader made, by the first open.
  bool ReaderReady();
  bool SelectOutput();
  // Offers output i's format j; true when it is 16-bit PCM and now chosen.
  bool TryOutputFormat(uint32_t i, uint32_t j);
  bool ReadHeader();
  void TakeAttribute(wm::IWMHeaderInfo3& header, uint16_t wIndex);
  bool FetchSample();

  WmvcoreBinding binder_;
  wm::WmPtr<wm::IWMSyncReader> Reader_;
  bool IsOpen_ = false;
  WAVEFORMATEX StreamFormat_{};
  uint64_t Duration100ns_ = 0;
  int32_t BitrateAttr_ = 0;
  uint64_t SampleTime_ = 0;
  // The last fetched sample, delivered from SampleOffset_ on.
  wm::WmPtr<wm::INSSBuffer> Sample_;
  const uint8_t* SampleBytes_ = nullptr;
  int32_t SampleLength_ = 0;
  int32_t SampleOffset_ = 0;
  bool AtEnd_ = false;
  StrmTags Tags_;
};

} // namespace trackfuse
