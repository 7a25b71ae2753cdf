/*
 * Converts between the 44 bytes of a track file and a CdTrackFile. Parse and Render use the same
 * fixed little-endian offsets, so a change to one must be made in the other. The sector fields and
 * the MSF fields are carried separately; neither is worked out from the other here.
 */
#include "Control/cd/CdTrackFile.h"

#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

using namespace endian;

// A RIFF size counts only the bytes after its own size field: 44 - 8 = 36 for the form, and 44 -
// 20 = 24 for the "fmt " data that starts at offset 20.
constexpr uint32_t kRiffSize = CdTrackFile::kBytes - 8;
constexpr uint32_t kFmtSize = CdTrackFile::kBytes - 20;

// Stored frame, second, minute, then a zero byte.
MSFAddress GetMSF(const uint8_t* p) { return {p[2], p[1], p[0]}; }
void PutMSF(uint8_t* p, const MSFAddress& msf) {
  p[0] = msf.Frame;
  p[1] = msf.Second;
  p[2] = msf.Minute;
  p[3] = 0;
}

} // namespace

std::optional<CdTrackFile> CdTrackFile::Parse(std::span<const uint8_t> bytes) {
  // The fixed offsets read below rely on this check. Longer input is accepted and the bytes past
  // 44 are ignored.
  if (bytes.size() < kBytes) return std::nullopt;
  const uint8_t* p = bytes.data();
  if (!IsFourCC(p, "RIFF") || GetLE32(p + 4) != kRiffSize || !IsFourCC(p + 8, "CDDA") ||
      !IsFourCC(p + 12, "fmt ") || GetLE32(p + 16) != kFmtSize || GetLE16(p + 20) != kVersion)
    return std::nullopt;
  CdTrackFile file;
  file.TrackNumber = GetLE16(p + 22);
  file.DiscSerial = GetLE32(p + 24);
  file.StartLBA = GetLE32(p + 28);
  file.LengthSectors = GetLE32(p + 32);
  file.StartMSF = GetMSF(p + 36);
  file.LengthMSF = GetMSF(p + 40);
  return file;
}

std::array<uint8_t, CdTrackFile::kBytes> CdTrackFile::Render() const {
  std::array<uint8_t, kBytes> bytes{};
  uint8_t* p = bytes.data();
  PutFourCC(p, "RIFF");
  PutLE32(p + 4, kRiffSize);
  PutFourCC(p + 8, "CDDA");
  PutFourCC(p + 12, "fmt ");
  PutLE32(p + 16, kFmtSize);
  PutLE16(p + 20, kVersion);
  PutLE16(p + 22, TrackNumber);
  PutLE32(p + 24, DiscSerial);
  PutLE32(p + 28, StartLBA);
  PutLE32(p + 32, LengthSectors);
  PutMSF(p + 36, StartMSF);
  PutMSF(p + 40, LengthMSF);
  return bytes;
}

} // namespace trackfuse
