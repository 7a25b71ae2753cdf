/*
 * Opens an audio CD track named by a small track file. The file is read and parsed, and its start
 * and length are then compared with the table of contents of each drive the manager can select. A
 * match leaves that drive and track selected in Manager_, which does the streaming from then on.
 * The drives are looked for on first use and once more when a track isn't found.
 */
#include "Control/cd/DecCDA.h"

#include "Control/cd/DiscSerials.h"
#include "Control/cd/mdlCD.h"
#include "Control/stream/mdlFunctions.h"

namespace trackfuse {

namespace {

MSFAddress AddressOf(const cdrom::Msf& msf) { return {msf.nMinute, msf.nSecond, msf.nFrame}; }

} // namespace

DecCDA::DecCDA() : DecCDA(cdManager::DefaultMethods(false)) {}

DecCDA::DecCDA(std::vector<CdAccessMethod> methods) : Methods_(std::move(methods)) {}

// The flag is set before the search, so a search that finds nothing isn't repeated by each later
// call; after that only the Rescan in OpenSource looks again.
cdManager& DecCDA::Drives() const {
  if (!bDrivesLookedFor_) {
    bDrivesLookedFor_ = true;
    Manager_.InitManager(Methods_);
  }
  return Manager_;
}

DecCDA::~DecCDA() { Manager_.CloseSource(); }

int32_t DecCDA::OpenSource(const std::string& Source) {
  const std::optional<CdTrackFile> file = ReadCdTrackFile(Source);
  if (!file) return DECCDA_NOT_A_TRACK_FILE;
  if (Drives().Ready() && SelectTrackOf(*file)) return STRM_OK;
  // A disc no known drive holds may be in a drive that appeared since the
  // drives were last looked for.
  if (Manager_.Rescan() && SelectTrackOf(*file)) return STRM_OK;
  return DECCDA_NO_DRIVE;
}

bool DecCDA::SelectTrackOf(const CdTrackFile& file) {
  const int32_t lStart = TrackStartOf(file);
  const int32_t lSectors = TrackLengthOf(file);
  // The disc the serial names comes first; where no drive holds it, the
  // first drive with a track of that start and length.
  std::vector<std::pair<int32_t, int32_t>> unnamed;
  for (int32_t i = 0; i < Manager_.DeviceCount(); ++i) {
    if (!Manager_.SelectDevice(i)) continue;
    const std::unique_ptr<cTOC> toc = Manager_.GetTOC();
    if (!toc) continue;
    const bool bNamed = SerialNamesDisc(file.DiscSerial, *toc);
    // The last entry is the lead-out: a disc of 12 tracks has 13 entries, and j runs from 1 to 12.
    for (int32_t j = 1; j < toc->TrackCount(); ++j) {
      if (toc->track(j)->StartLBA() != lStart || toc->TrackLengthSectors(j) != lSectors) continue;
      if (!bNamed)
        unnamed.emplace_back(i, j);
      else if (Manager_.SelectTrack(static_cast<uint8_t>(j)) == STRM_OK)
        return true;
    }
  }
  // The loop above has moved the selection on, so the drive must be selected again before its
  // track.
  for (const auto& [lDevice, nTrack] : unnamed)
    if (Manager_.SelectDevice(lDevice) &&
        Manager_.SelectTrack(static_cast<uint8_t>(nTrack)) == STRM_OK)
      return true;
  return false;
}

std::optional<CdTrackFile> ReadCdTrackFile(const std::string& sPath) {
  if (!FileExists(sPath)) return std::nullopt;
  FileRecord file = FileOpen(sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!file.IsOpen()) return std::nullopt;
  std::array<uint8_t, CdTrackFile::kBytes> bytes{};
  const int32_t cbRead = FileRead(file, bytes.data(), static_cast<int32_t>(bytes.size()));
  FileClose(file);
  // A file shorter than 44 bytes is refused here, before Parse sees the zero-filled rest.
  if (cbRead != static_cast<int32_t>(bytes.size())) return std::nullopt;
  return CdTrackFile::Parse(bytes);
}

int32_t TrackStartOf(const CdTrackFile& file) { return MSFToLBA(AddressOf(file.StartMSF)); }

int32_t TrackLengthOf(const CdTrackFile& file) {
  // MSFToLBA takes off the 150 frames that precede LBA 0, but a length has no such offset, so they
  // are added back: 3:00:00 is 13500 frames, converts to 13350 and ends as 13500 again.
  return MSFToLBA(AddressOf(file.LengthMSF)) + kMsfFramesBeforeLba0;
}

} // namespace trackfuse
