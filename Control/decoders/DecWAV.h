#pragma once
// RIFF/WAVE or RF64 source: delivers the bytes of the "data" chunk as stored
// and describes them with the file's own format chunk, so coded WAVs reach
// the converter undecoded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Control/decoders/WavTimeline.h"
#include "Control/stream/cSoundInf.h"
#include "Control/stream/cSoundSTRM.h"
#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

// Result codes besides STRM_OK and STRM_END.
inline constexpr int32_t DECWAV_FAILED = 1;       // open refused, no file, read error
inline constexpr int32_t DECWAV_OUT_OF_RANGE = 3; // seek target outside the audio

class DecWAV final : public cSoundSTRM, public cSoundInf {
public:
  DecWAV();

  // cSoundSTRM
  const cSoundInf& Info() const override { return *this; }
  std::vector<std::string> Extensions() const override { return {"wav"}; }
  bool EndOfStream() const override;
  bool Seekable() const override { return true; }
  const WAVEFORMATEX* WFXPointer() const override;
  int32_t OpenSource(const std::string& Source) override;
  int32_t CloseSource() override;
  int32_t Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) override;
  int32_t SeekTo(int32_t Value, int32_t Mode) override;
  int64_t LeadInFrames() const override { return lLeadInFrames_; }

  // cSoundInf
  const StrmTags& Tags() const override { return tags_; }
  bool Force16Bit() const override { return false; }
  int32_t Samplerate() const override;
  int16_t Channels() const override;
  int16_t BitsPerSample() const override;
  int32_t Bitrate() const override;
  int32_t Position() const override;
  int32_t Duration() const override;
  int32_t ClaimedDuration() const override;

private:
  // Milliseconds of audio in cbBytes of data.
  int32_t MsOfBytes(uint64_t cbBytes) const;
  int64_t DataEnd() const { return int64_t{lDataOffset_} + static_cast<int64_t>(cbData_); }
  // MPEG audio in a WAV is timed by its byte rate, so a seek lands anywhere
  // in a frame: reading starts at the frame whose bytes hold lOffset, found
  // by headers that the next one confirms; at lOffset when none is found.
  int64_t Mp3FrameHolding(int64_t lOffset);

  FileRecord file_;
  uint32_t lDataOffset_ = 0;
  // The declared size of the data chunk (an RF64 file's from ds64), cut to
  // what the file holds.
  uint64_t cbData_ = 0;
  // The data size the header states, when it states one.
  uint64_t cbClaimed_ = 0;
  bool bClaimsSize_ = false;
  int64_t lFilePosition_ = 0;
  // A seek by time lands on the block that holds its frame; this many of
  // the block's frames come before it.
  int64_t lLeadInFrames_ = 0;
  // The whole format chunk, zero-padded to at least a WAVEFORMATEX, with
  // cbSize cut to the bytes held; WFXPointer points here.
  std::vector<uint8_t> formatBytes_;
  WAVEFORMATEX format_{};
  // What Duration, Position, seeks and Bitrate count with.
  std::optional<WavTimeline> timeline_;
  StrmTags tags_;
};

} // namespace trackfuse
