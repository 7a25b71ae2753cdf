#pragma once
// Chooses a drive-access method and streams one audio track of a disc as
// 44.1 kHz 16-bit stereo PCM, reading the drive a few sectors at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Control/cd/cCDAccess.h"
#include "Control/cd/cTOC.h"
#include "Control/cd/mdlCD.h"
#include "Control/stream/cSoundInf.h"
#include "Control/stream/cSoundSTRM.h"

namespace trackfuse {

// Result codes besides STRM_OK and STRM_END.
inline constexpr int32_t CDM_NOT_A_SOURCE = 1; // the manager opens nothing by path
inline constexpr int32_t CDM_OUT_OF_RANGE = 3; // no such track, or a seek outside it
inline constexpr int32_t CDM_READ_FAILED = 4;  // the drive could not read the sectors

enum class CdAccessMethod { SPTI, IOCTL, ASPI };

// The methods to try, in order; each call makes fresh, uninitialised ones.
using CdAccessCandidates = std::function<std::vector<std::unique_ptr<cCDAccess>>()>;

class cdManager final : public cSoundSTRM, public cSoundInf {
public:
  static constexpr int32_t kSectorsPerRead = 4;

  cdManager();
  ~cdManager() override;
  cdManager(const cdManager&) = delete;
  cdManager& operator=(const cdManager&) = delete;

  // SPTI, IOCTL (unless disabled), ASPI: the methods tried by default.
  static std::vector<CdAccessMethod> DefaultMethods(bool bDisableIOCTL);
  // The default methods. True when one of them is ready.
  bool InitManager(bool bDisableIOCTL);
  // The given methods only, in the given order (tests force one this way).
  bool InitManager(const std::vector<CdAccessMethod>& methods);
  // The first candidate whose InitMe succeeds becomes the access method.
  bool InitManagerFrom(CdAccessCandidates candidates);
  // Forgets the drives and finds them again with the same candidates, so
  // that drives which appeared since are seen; true when a method is ready.
  bool Rescan();
  bool Ready() const { return Access_ != nullptr; }

  int32_t DeviceCount() const;
  std::string DeviceName(int32_t lIndex) const;
  std::string DeviceChar(int32_t lIndex) const;
  bool SelectDevice(int32_t lIndex);
  // The selected drive's table of contents; nullptr when it cannot be read.
  std::unique_ptr<cTOC> GetTOC();
  // CDM_OUT_OF_RANGE unless nTrack names an audio track of the disc.
  int32_t SelectTrack(uint8_t nTrack);
  int32_t SelectedTrackStart() const { return TrackStartLBA_; }
  int32_t SelectedTrackLength() const { return TrackLength_; }
  bool IsDiscPresent();
  bool OpenCD();
  bool CloseCD();

  // cSoundSTRM
  const cSoundInf& Info() const override { return *this; }
  std::vector<std::string> Extensions() const override { return {"cda"}; }
  bool EndOfStream() const override;
  bool Seekable() const override { return true; }
  const WAVEFORMATEX* WFXPointer() const override { return &Format_; }
  int32_t OpenSource(const std::string&) override { return CDM_NOT_A_SOURCE; }
  int32_t CloseSource() override { return STRM_OK; }
  // STRM_END at the track's end, CDM_READ_FAILED when the drive fails;
  // cBytesRead tells what was delivered either way.
  int32_t Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) override;
  int32_t SeekTo(int32_t Value, int32_t Mode) override;

  // cSoundInf
  const StrmTags& Tags() const override { return NoTags_; }
  bool Force16Bit() const override { return true; }
  int32_t Samplerate() const override { return 44100; }
  int16_t Channels() const override { return 2; }
  int16_t BitsPerSample() const override { return 16; }
  int32_t Bitrate() const override { return kBytesPerSecond * 8; }
  int32_t Position() const override { return SectorsToMs(SectorOffset_); }
  int32_t Duration() const override { return SectorsToMs(TrackLength_); }

private:
  static int32_t SectorsToMs(int32_t nSectors);
  void ReleaseAccess();
  void MoveTo(int32_t nSectorOffset);
  int32_t FillReadAhead();

  CdAccessCandidates Candidates_;
  std::unique_ptr<cCDAccess> Access_;
  int32_t TrackStartLBA_ = 0;
  int32_t TrackLength_ = 0;
  int32_t SectorOffset_ = 0; // the next sector to read, from the track's start
  std::array<uint8_t, kSectorsPerRead * kRawSectorBytes> ReadAhead_{};
  int32_t ReadPos_ = 0;
  int32_t ReadFill_ = 0;
  WAVEFORMATEX Format_{};
  StrmTags NoTags_;
};

} // namespace trackfuse
