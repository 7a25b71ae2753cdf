#pragma once
// Ogg Vorbis files through libvorbisfile, delivered as 16-bit PCM, with the
// common fields of their comment header as tags.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/decoders/CRuntimeBinding.h"
#include "Control/decoders/SplitFrameCarry.h"
#include "Control/decoders/VorbisBinding.h"
#include "Control/decoders/VorbisStream.h"
#include "Control/decoders/VorbisfileBinding.h"
#include "Control/stream/BoundLibrary.h"
#include "Control/stream/cSoundInf.h"
#include "Control/stream/cSoundSTRM.h"

namespace trackfuse {

// Result codes besides STRM_OK and STRM_END.
inline constexpr int32_t DECOGG_FAILED = 1;       // not an Ogg Vorbis file we serve; no file open
inline constexpr int32_t DECOGG_OUT_OF_RANGE = 3; // seek target outside the audio
inline constexpr int32_t DECOGG_NO_LIBRARY = 4;   // a library did not load

class DecOGG final : public cSoundSTRM, public cSoundInf {
public:
  DecOGG() = default;
  DecOGG(const DecOGG&) = delete;
  DecOGG& operator=(const DecOGG&) = delete;

  // cSoundSTRM
  const cSoundInf& Info() const override { return *this; }
  std::vector<std::string> Extensions() const override { return {"ogg", "oga"}; }
  bool EndOfStream() const override { return AtEnd_; }
  bool Seekable() const override { return true; }
  const WAVEFORMATEX* WFXPointer() const override { return &StreamFormat_; }
  int32_t OpenSource(const std::string& Source) override;
  int32_t CloseSource() override;
  int32_t Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) override;
  int32_t SeekTo(int32_t Value, int32_t Mode) override;

  // cSoundInf
  const StrmTags& Tags() const override { return tags_; }
  bool Force16Bit() const override { return true; }
  int32_t Samplerate() const override { return static_cast<int32_t>(StreamInfo_.lRate); }
  int16_t Channels() const override { return static_cast<int16_t>(StreamInfo_.lChannels); }
  int16_t BitsPerSample() const override { return 16; }
  int32_t Bitrate() const override;
  int32_t Position() const override;
  int32_t Duration() const override { return DurationMs_; }

private:
  // Decoded bytes, 0 at the end of the audio.
  long Decode(void* pBuffer, int32_t cbLength);
  void ReadTags();
  int32_t BytesPerFrame() const { return 2 * StreamInfo_.lChannels; }

  // Binds the C run time, libogg, libvorbis and libvorbisfile, in this
  // order, up to the first that is missing.
  bool LibrariesReady();

  // Declared in loading order: destruction unloads them in the reverse.
  CRuntimeBinding crt_;
  BoundLibrary ogg_{"ogg.dll"};
  VorbisBinding vorbis_;
  VorbisfileBinding vorbisfile_;

  VorbisStream stream_{crt_, vorbisfile_};
  VorbisStreamInfo StreamInfo_;
  WAVEFORMATEX StreamFormat_{};
  int64_t lTotalFrames_ = 0;
  int32_t DurationMs_ = 0;
  // Frames from the start of the audio to the read position.
  int64_t lFramesRead_ = 0;
  bool AtEnd_ = false;
  SplitFrameCarry carry_;
  StrmTags tags_;
};

} // namespace trackfuse
