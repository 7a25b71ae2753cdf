#pragma once
// The formats of libsndfile (AU, AIFF, AIFF-C, VOC, VOX, FLAC), delivered as
// 16-bit PCM, which the library converts every sample encoding to; 24 and
// 32-bit integer samples as 24-bit PCM, so that a join that keeps 24 bits
// gets them whole (narrowed to 16 they are what the library's 16 bits are).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Control/decoders/SndfileBinding.h"
#include "Control/decoders/SoundFile.h"
#include "Control/decoders/SplitFrameCarry.h"
#include "Control/stream/cSoundInf.h"
#include "Control/stream/cSoundSTRM.h"

namespace trackfuse {

// Result codes besides STRM_OK and STRM_END.
inline constexpr int32_t DECSND_FAILED = 1;       // the file cannot be read; no file open
inline constexpr int32_t DECSND_NO_LIBRARY = 3;   // libsndfile did not load
inline constexpr int32_t DECSND_OUT_OF_RANGE = 4; // seek target negative or past the end

class DecSND final : public cSoundSTRM, public cSoundInf {
public:
  // libsndfile is bound by the first operation; while it is missing, every
  // operation answers 3.
  DecSND() = default;

  std::string DisplayName() const { return "Sndfile Audio"; }

  // cSoundSTRM
  const cSoundInf& Info() const override { return *this; }
  std::vector<std::string> Extensions() const override;
  bool EndOfStream() const override;
  bool Seekable() const override { return true; }
  const WAVEFORMATEX* WFXPointer() const override { return &StreamFormat_; }
  int32_t OpenSource(const std::string& Source) override;
  int32_t CloseSource() override;
  int32_t Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) override;
  int32_t SeekTo(int32_t Value, int32_t Mode) override;

  // cSoundInf
  const StrmTags& Tags() const override { return tags_; }
  bool Force16Bit() const override { return true; }
  int32_t Samplerate() const override;
  int16_t Channels() const override;
  int16_t BitsPerSample() const override { return bWide_ ? 24 : 16; }
  int32_t Bitrate() const override;
  int32_t Position() const override;
  int32_t Duration() const override;

private:
  int32_t MsOfFrames(int64_t lFrames) const;
  // Up to lItems samples into p, in the delivered width; the items read.
  int64_t ReadSamples(uint8_t* p, int64_t lItems);

  // Declared first: the open file calls through it until it is gone.
  SndfileBinding binding_;
  std::unique_ptr<SoundFile> file_;
  // Bits per sample of the file's own encoding.
  int16_t SourceBits_ = 0;
  // Delivered as 24-bit samples.
  bool bWide_ = false;
  std::vector<int32_t> wideItems_;
  WAVEFORMATEX StreamFormat_{};
  SplitFrameCarry carry_;
  StrmTags tags_;
};

} // namespace trackfuse
