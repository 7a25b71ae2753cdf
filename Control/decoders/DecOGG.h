#pragma once
// Ogg Vorbis files through libvorbisfile, delivered as 16-bit PCM, with the
// common fields of their comment header as tags. A chained file whose links
// change rate or channels is delivered run by run: Read announces each new
// layout with STRM_NEW_FORMAT before the first bytes in it.

#include <cstdint>
#include <string>
#include <vector>

#include "Control/decoders/CRuntimeBinding.h"
#include "Control/decoders/SplitFrameCarry.h"
#include "Control/decoders/VorbisBinding.h"
#include "Control/decoders/VorbisChain.h"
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
  // Of the run at the read position.
  int32_t Samplerate() const override { return static_cast<int32_t>(CurrentRun().lRate); }
  int16_t Channels() const override { return static_cast<int16_t>(CurrentRun().lChannels); }
  int16_t BitsPerSample() const override { return 16; }
  int32_t Bitrate() const override;
  int32_t Position() const override;
  int32_t Duration() const override { return DurationMs_; }

private:
  // Decoded bytes, 0 at the end of the audio, kRunChanged when the bytes
  // decoded belong to another run (they are held for the next reads).
  static constexpr long kRunChanged = -1;
  long Decode(void* pBuffer, int32_t cbLength);
  // Bytes of a new run decoded before it was announced, whole frames.
  long TakeHeld(void* pBuffer, int32_t cbLength);
  bool ReadChain();
  void ReadTags();
  const VorbisChain::Run& CurrentRun() const;
  int32_t BytesPerFrame() const { return 2 * CurrentRun().lChannels; }
  // What Read delivers next differs from what WFXPointer describes.
  bool RunUnannounced() const;
  // Describes the current run from now on: STRM_NEW_FORMAT, or
  // DECOGG_FAILED for a layout that is not served.
  int32_t AnnounceRun();

  // Binds the C run time, libogg, libvorbis and libvorbisfile, in this
  // order, up to the first that is missing.
  bool LibrariesReady();

  // Declared in loading order: destruction unloads them in the reverse.
  CRuntimeBinding crt_;
  BoundLibrary ogg_{"ogg.dll"};
  VorbisBinding vorbis_;
  VorbisfileBinding vorbisfile_;

  VorbisStream stream_{crt_, vorbisfile_};
  VorbisStreamInfo StreamInfo_; // of the first link
  VorbisChain chain_;
  size_t iRun_ = 0; // the run at the read position
  // What Read delivers, as last announced.
  WAVEFORMATEX StreamFormat_{};
  int32_t DurationMs_ = 0;
  // Frames from the start of the current run to the read position.
  int64_t lFramesRead_ = 0;
  bool AtEnd_ = false;
  SplitFrameCarry carry_;
  std::vector<uint8_t> held_;
  size_t heldAt_ = 0;
  StrmTags tags_;
};

} // namespace trackfuse
