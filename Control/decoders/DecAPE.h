#pragma once
// Monkey's Audio files through the codec library ("MACDll.dll"), delivered
// in the file's own sample width, with the APE tag at the file's end.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/stream/MacBinding.h"
#include "Control/stream/cSoundInf.h"
#include "Control/stream/cSoundSTRM.h"

namespace trackfuse {

// Result codes besides STRM_OK and STRM_END.
inline constexpr int32_t DECAPE_CANT_OPEN = 1; // missing, or not a file the library reads
inline constexpr int32_t DECAPE_OUT_OF_RANGE = 3;

class DecAPE final : public cSoundSTRM, public cSoundInf {
public:
  DecAPE() = default;
  ~DecAPE() override;
  DecAPE(const DecAPE&) = delete;
  DecAPE& operator=(const DecAPE&) = delete;

  std::string DisplayName() const { return "Monkey's Audio"; }

  // cSoundSTRM. Calls that need the library raise ComponentError(53) when
  // it is missing.
  const cSoundInf& Info() const override { return *this; }
  std::vector<std::string> Extensions() const override { return {"ape"}; }
  bool EndOfStream() const override { return AtEnd_; }
  bool Seekable() const override { return true; }
  const WAVEFORMATEX* WFXPointer() const override { return &StreamFormat_; }
  int32_t OpenSource(const std::string& Source) override;
  int32_t CloseSource() override;
  int32_t Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) override;
  int32_t SeekTo(int32_t Value, int32_t Mode) override;

  // cSoundInf
  const StrmTags& Tags() const override { return Tags_; }
  bool Force16Bit() const override { return false; }
  int32_t Samplerate() const override { return SampleRate_; }
  int16_t Channels() const override { return Channels_; }
  int16_t BitsPerSample() const override { return BitsPerSample_; }
  int32_t Bitrate() const override { return AverageBitrateKbps_ * 1000; }
  int32_t Position() const override;
  int32_t Duration() const override { return DurationMs_; }

private:
  int32_t Info(ape::APE_DECOMPRESS_FIELDS field) const;
  void ReadTags(const std::string& sPath);

  // The library's calls change nothing the decoder's users can see.
  mutable MacBinding mac_;
  ape::APE_DECOMPRESS_HANDLE ApeHandle_ = nullptr;
  int32_t SampleRate_ = 0;
  int16_t Channels_ = 0;
  int32_t AverageBitrateKbps_ = 0;
  int16_t BitsPerSample_ = 0;
  int32_t DurationMs_ = 0;
  int32_t TotalBlocks_ = 0;
  bool AtEnd_ = false;
  StrmTags Tags_;
  WAVEFORMATEX StreamFormat_{};
};

} // namespace trackfuse
