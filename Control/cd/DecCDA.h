#pragma once
// Audio CD tracks as sources: a track file names a disc by its serial and a
// track by start and length; the drive holding that disc streams the track
// as 44.1 kHz 16-bit stereo PCM. A file whose serial names no disc in a
// drive (one made elsewhere) plays from the first drive holding a track of
// its start and length.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Control/cd/cdManager.h"
#include "platform/blocks/CdTrackFile.h"

namespace trackfuse {

// Result codes of OpenSource besides STRM_OK.
inline constexpr int32_t DECCDA_NOT_A_TRACK_FILE = 1; // unreadable, or not of the form
inline constexpr int32_t DECCDA_NO_DRIVE = 4; // no access method, or no drive holds the track

class DecCDA final : public cSoundSTRM, public cSoundInf {
public:
  // Tries the pass-through, IOCTL and ASPI methods in that order. The drives
  // are looked for by the first call that needs them, so that joins without
  // CD tracks never probe a device or load the ASPI library.
  DecCDA();
  // The given methods only, in order.
  explicit DecCDA(std::vector<CdAccessMethod> methods);
  ~DecCDA() override;
  DecCDA(const DecCDA&) = delete;
  DecCDA& operator=(const DecCDA&) = delete;

  int32_t DeviceCount() const { return Drives().DeviceCount(); }
  std::string DeviceName(int32_t lIndex) const { return Drives().DeviceName(lIndex); }
  std::string DeviceChar(int32_t lIndex) const { return Drives().DeviceChar(lIndex); }
  bool SelectDevice(int32_t lIndex) { return Drives().SelectDevice(lIndex); }
  std::unique_ptr<cTOC> DiscTOC() { return Drives().GetTOC(); }
  bool DiscPresent() { return Drives().IsDiscPresent(); }
  bool OpenCD() { return Drives().OpenCD(); }
  bool CloseCD() { return Drives().CloseCD(); }

  // cSoundSTRM
  const cSoundInf& Info() const override { return *this; }
  std::vector<std::string> Extensions() const override { return Manager_.Extensions(); }
  bool EndOfStream() const override { return Manager_.EndOfStream(); }
  bool Seekable() const override { return true; }
  const WAVEFORMATEX* WFXPointer() const override { return Manager_.WFXPointer(); }
  int32_t OpenSource(const std::string& Source) override;
  int32_t CloseSource() override { return Manager_.CloseSource(); }
  int32_t Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) override {
    return Manager_.Read(pBuffer, cBytes, cBytesRead);
  }
  int32_t SeekTo(int32_t Value, int32_t Mode) override { return Manager_.SeekTo(Value, Mode); }

  // cSoundInf
  const StrmTags& Tags() const override { return NoTags_; }
  bool Force16Bit() const override { return true; }
  int32_t Samplerate() const override { return Manager_.Samplerate(); }
  int16_t Channels() const override { return Manager_.Channels(); }
  int16_t BitsPerSample() const override { return Manager_.BitsPerSample(); }
  int32_t Bitrate() const override { return Manager_.Bitrate(); }
  int32_t Position() const override { return Manager_.Position(); }
  int32_t Duration() const override { return Manager_.Duration(); }

private:
  // Selects the drive and track the file names; false when no drive has them.
  bool SelectTrackOf(const CdTrackFile& file);
  cdManager& Drives() const;

  std::vector<CdAccessMethod> Methods_;
  mutable cdManager Manager_;
  mutable bool bDrivesLookedFor_ = false;
  StrmTags NoTags_;
};

// The track file at sPath, or nothing when it cannot be read or is not one.
std::optional<CdTrackFile> ReadCdTrackFile(const std::string& sPath);

// Where the file's track starts and how many sectors it has, by its MSF
// fields, as the drives' tables of contents are compared with.
int32_t TrackStartOf(const CdTrackFile& file);
int32_t TrackLengthOf(const CdTrackFile& file);

} // namespace trackfuse
