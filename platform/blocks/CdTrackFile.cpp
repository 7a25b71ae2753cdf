/*
 * Builds, reads and writes the small RIFF file that describes a CD track. ForTrack computes the
 * MSF forms from sector numbers, Render lays the fields out at fixed offsets, and Parse reads the
 * same offsets back once the fixed parts match.
 */
#include "platform/blocks/CdTrackFile.h"

#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

using namespace endian;

// A RIFF size counts only what follows its own field: 44 - 8 = 36 here, and 44 - 20 = 24 for the
// chunk.
constexpr uint32_t kRiffSize = CdTrackFile::kBytes - 8;
constexpr uint32_t kFmtSize = CdTrackFile::kBytes - 20;

// Where the fields lie.
constexpr size_t kAtRiffSize = 4, kAtForm = 8, kAtFmt = 12, kAtFmtSize = 16, kAtVersion = 20,
                 kAtTrack = 22, kAtSerial = 24, kAtStartLBA = 28, kAtLength = 32, kAtStartMSF = 36,
                 kAtLengthMSF = 40;

// Stored frame, second, minute, then a zero byte.
constexpr size_t kMsfBytes = 4;
// Msf is built minute first, so the stored order is reversed; the fourth byte is ignored.
cdrom::Msf GetMSF(std::span<const uint8_t, kMsfBytes> p) { return {p[2], p[1], p[0]}; }
void PutMSF(std::span<uint8_t, kMsfBytes> p, const cdrom::Msf& msf) {
  p[0] = msf.nFrame;
  p[1] = msf.nSecond;
  p[2] = msf.nMinute;
  p[3] = 0;
}

} // namespace

CdTrackFile CdTrackFile::ForTrack(uint16_t nNumber, int32_t lStartLBA, int32_t lSectors,
                                  uint32_t lDiscSerial) {
  CdTrackFile file;
  file.TrackNumber = nNumber;
  file.DiscSerial = lDiscSerial;
  file.StartLBA = static_cast<uint32_t>(lStartLBA);
  file.LengthSectors = static_cast<uint32_t>(lSectors);
  // LBA 0 becomes 00:02:00, as 150 frames are two seconds. The length gets no offset.
  file.StartMSF = cdrom::MsfOfFrames(lStartLBA + cdrom::kFramesBeforeLba0);
  file.LengthMSF = cdrom::MsfOfFrames(lSectors);
  return file;
}

std::optional<CdTrackFile> CdTrackFile::Parse(std::span<const uint8_t> bytes) {
  // Must come before the reads at fixed offsets. Longer input passes, and what follows the 44
  // bytes is ignored.
  if (bytes.size() < kBytes) return std::nullopt;
  const uint8_t* p = bytes.data();
  if (!IsFourCC(p, "RIFF") || GetLE32(p + kAtRiffSize) != kRiffSize ||
      !IsFourCC(p + kAtForm, "CDDA") || !IsFourCC(p + kAtFmt, "fmt ") ||
      GetLE32(p + kAtFmtSize) != kFmtSize || GetLE16(p + kAtVersion) != kVersion)
    return std::nullopt;
  CdTrackFile file;
  file.TrackNumber = GetLE16(p + kAtTrack);
  file.DiscSerial = GetLE32(p + kAtSerial);
  file.StartLBA = GetLE32(p + kAtStartLBA);
  file.LengthSectors = GetLE32(p + kAtLength);
  // Both address forms are taken as stored, without comparing them.
  file.StartMSF = GetMSF(bytes.subspan<kAtStartMSF, kMsfBytes>());
  file.LengthMSF = GetMSF(bytes.subspan<kAtLengthMSF, kMsfBytes>());
  return file;
}

std::array<uint8_t, CdTrackFile::kBytes> CdTrackFile::Render() const {
  std::array<uint8_t, kBytes> bytes{};
  uint8_t* p = bytes.data();
  PutFourCC(p, "RIFF");
  PutLE32(p + kAtRiffSize, kRiffSize);
  PutFourCC(p + kAtForm, "CDDA");
  PutFourCC(p + kAtFmt, "fmt ");
  PutLE32(p + kAtFmtSize, kFmtSize);
  PutLE16(p + kAtVersion, kVersion);
  PutLE16(p + kAtTrack, TrackNumber);
  PutLE32(p + kAtSerial, DiscSerial);
  PutLE32(p + kAtStartLBA, StartLBA);
  PutLE32(p + kAtLength, LengthSectors);
  PutMSF(std::span(bytes).subspan<kAtStartMSF, kMsfBytes>(), StartMSF);
  PutMSF(std::span(bytes).subspan<kAtLengthMSF, kMsfBytes>(), LengthMSF);
  return bytes;
}

} // namespace trackfuse
