// The drive interface hosts use: the registry's drives, their discs' tables
// of contents, track files, and virtual drives.
#include "trackfuse/Drives.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/cdrom/DriveRegistry.h"
#include "platform/cdrom/LinuxCdromDrive.h"
#include "platform/cdrom/Msf.h"
#include "platform/common/UniqueFd.h"

namespace trackfuse {

namespace {

using cdrom::DriveRegistry;
using cdrom::DriveSlot;

DriveResult Result(DriveResult::Code lCode, std::string sText) { return {lCode, std::move(sText)}; }

std::string LetterText(char c) { return std::string("drive ") + c + ":"; }

DriveResult NoSuchDrive(char c) {
  return Result(DriveResult::kNoSuchDrive, "no drive on letter " + std::string(1, c));
}

// The virtual drive on cLetter, or the reason there is none.
DriveResult VirtualOn(char cLetter, std::shared_ptr<cdrom::VirtualDrive>& drive) {
  const std::optional<DriveSlot> slot = DriveRegistry::Instance().Find(cLetter);
  // The message shows the letter as the caller gave it, while later ones use the slot's upper-case
  // letter.
  if (!slot) return NoSuchDrive(cLetter);
  if (!slot->IsVirtual())
    return Result(DriveResult::kNotVirtual, LetterText(slot->cLetter) + " is not a virtual drive");
  // Sharing ownership keeps the drive alive for the caller even if another thread detaches it
  // meanwhile.
  drive = slot->virtualDrive;
  return {};
}

// Works in two passes, because a track's length depends on where the next one starts, and the last
// track's on the lead-out.
DiscContents ContentsOf(const cdrom::CDROM_TOC& toc) {
  DiscContents contents;
  // Tracks 1 to 12 give 12 - 1 + 2 = 13 entries.
  const int nEntries = toc.LastTrack - toc.FirstTrack + 2; // with the lead-out
  // The second bound keeps the index inside TrackData whatever track numbers the table claims.
  for (int i = 0; i < nEntries && i < cdrom::MAXIMUM_NUMBER_TRACKS; ++i) {
    const cdrom::TRACK_DATA& data = toc.TrackData[i];
    // Descriptors carry MSF addresses: 00:02:00 is 150 frames, which becomes LBA 0.
    const int32_t lLBA = cdrom::LbaOfAddress(data.Address);
    if (data.TrackNumber == cdrom::kLeadOutTrackNumber) {
      contents.lLeadOutLBA = lLBA;
      break;
    }
    DiscTrack track;
    track.nNumber = data.TrackNumber;
    track.lStartLBA = lLBA;
    // Bit 2 of the control field marks a data track; the other bits are flags such as copy
    // permission and do not matter here.
    track.bAudio = (data.Control & 0x4) == 0;
    contents.Tracks.push_back(track);
  }
  for (size_t i = 0; i < contents.Tracks.size(); ++i) {
    // Starts at 0 and 15000 with the lead-out at 40000 give lengths of 15000 and 25000. Any gap
    // before a track's start counts towards the track before it.
    const int32_t lNext =
        i + 1 < contents.Tracks.size() ? contents.Tracks[i + 1].lStartLBA : contents.lLeadOutLBA;
    contents.Tracks[i].lSectors = lNext - contents.Tracks[i].lStartLBA;
  }
  // Computed last, since it needs the finished track list and the lead-out.
  contents.lSerial = DiscSerial(contents.Tracks, contents.lLeadOutLBA);
  return contents;
}

// Replaces any existing content. On failure a partial file may remain, which the caller has to
// remove.
bool WriteWholeFile(const std::string& sPath, const std::vector<uint8_t>& bytes) {
  UniqueFd fd(::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.IsOpen()) return false;
  size_t cbDone = 0;
  while (cbDone < bytes.size()) {
    const ssize_t n = ::write(fd.Get(), bytes.data() + cbDone, bytes.size() - cbDone);
    // An interrupted call wrote nothing, so the same bytes are tried again; a short write
    // continues from cbDone.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, otherwise the loop could spin without progress.
    if (n <= 0) return false;
    cbDone += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only on close, so its result decides the outcome.
  return fd.Close();
}

} // namespace

std::vector<DriveEntry> Drives::List() {
  std::vector<DriveEntry> entries;
  for (const DriveSlot& slot : DriveRegistry::Instance().All()) {
    DriveEntry entry;
    entry.cLetter = slot.cLetter;
    entry.sName = slot.Name();
    entry.bVirtual = slot.IsVirtual();
    // A virtual drive has no device node, so its cue sheet's path stands in for one.
    entry.sDevice = slot.IsVirtual() ? slot.virtualDrive->Image().CuePath() : slot.real.sDevicePath;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Real and virtual drives both fill the same CDROM_TOC and return the same error values, so
// everything after the branch treats them alike. The caller's contents are replaced only on
// success.
DriveResult Drives::ReadContents(char cLetter, DiscContents& contents) {
  const std::optional<DriveSlot> slot = DriveRegistry::Instance().Find(cLetter);
  if (!slot) return NoSuchDrive(cLetter);
  cdrom::CDROM_TOC toc;
  uint32_t lError = 0;
  if (slot->IsVirtual()) {
    lError = slot->virtualDrive->ReadToc(toc);
  } else {
    // Opened for this call alone and closed at the end of the block; LinuxCdromDrive only borrows
    // it. O_NONBLOCK lets an empty drive open, so that the missing disc is reported by ReadToc and
    // not as a failed open.
    UniqueFd fd(::open(slot->real.sDevicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
      return Result(DriveResult::kReadFailed,
                    "cannot open " + slot->real.sDevicePath + ": " + std::strerror(errno));
    lError = cdrom::LinuxCdromDrive(fd.Get()).ReadToc(toc);
  }
  // For a real drive this covers a busy device as well as a missing disc, since ErrorForErrno maps
  // both to this value.
  if (lError == cdrom::ERROR_NOT_READY)
    return Result(DriveResult::kNoDisc, LetterText(slot->cLetter) + " holds no disc");
  if (lError != 0)
    return Result(DriveResult::kReadFailed,
                  "cannot read the table of contents in " + LetterText(slot->cLetter));
  contents = ContentsOf(toc);
  return {};
}

// Stops at the first failure. Files finished before it stay in the folder, and pWritten, when
// given, names them. The folder must already exist.
DriveResult Drives::WriteTrackFiles(char cLetter, const std::string& sFolder,
                                    std::vector<std::string>* pWritten) {
  DiscContents contents;
  DriveResult result = ReadContents(cLetter, contents);
  if (!result.Ok()) return result;
  for (const DiscTrack& track : contents.Tracks) {
    // Data tracks are skipped without renumbering: if track 1 is data, the first file is
    // Track02.cda.
    if (!track.bAudio) continue;
    char sName[16];
    std::snprintf(sName, sizeof sName, "Track%02d.cda", track.nNumber);
    const std::string sPath = sFolder + "/" + sName;
    // Written beside its place and renamed: a file is whole or not there.
    const std::string sPartial = sPath + ".partial";
    // The rename runs only after a complete write, and it replaces an older file of the same name
    // in one step.
    if (!WriteWholeFile(sPartial, TrackFileBytes(track, contents.lSerial)) ||
        ::rename(sPartial.c_str(), sPath.c_str()) != 0) {
      // Taken before unlink, which may overwrite errno.
      const std::string sWhy = std::strerror(errno);
      ::unlink(sPartial.c_str());
      return Result(DriveResult::kWriteFailed, "cannot write " + sPath + ": " + sWhy);
    }
    // Holds bare file names, without the folder.
    if (pWritten) pWritten->push_back(sName);
  }
  return {};
}

DriveResult Drives::AttachImage(const std::string& sCueSheet, char& cLetter, char cLetterWanted) {
  // Checked before the image is opened. It also leaves "taken" as the one reason Attach can refuse
  // a wanted letter, which the message below relies on.
  if (cLetterWanted != 0 && cdrom::NormalizedLetter(cLetterWanted) == 0)
    return Result(DriveResult::kBadArgument, "drive letters run from B to Z");
  std::string sError;
  std::unique_ptr<cdrom::DiscImage> image = cdrom::DiscImage::Open(sCueSheet, sError);
  if (!image) return Result(DriveResult::kBadImage, sError);
  // Ownership of the image passes to the registry here.
  if (!DriveRegistry::Instance().Attach(std::move(image), cLetterWanted, cLetter))
    return cLetterWanted != 0
               ? Result(DriveResult::kBadArgument,
                        "letter " + std::string(1, cLetterWanted) + " is taken")
               : Result(DriveResult::kNoFreeLetter, "every drive letter B to Z is taken");
  return {};
}

DriveResult Drives::DetachImage(char cLetter) {
  std::shared_ptr<cdrom::VirtualDrive> drive;
  // Looked up first because Detach only answers true or false, while this tells a missing drive
  // from a real one. The local pointer also keeps the drive alive until this method returns.
  DriveResult result = VirtualOn(cLetter, drive);
  if (!result.Ok()) return result;
  DriveRegistry::Instance().Detach(cLetter);
  return {};
}

DriveResult Drives::SetDiscPresent(char cLetter, bool bPresent) {
  std::shared_ptr<cdrom::VirtualDrive> drive;
  DriveResult result = VirtualOn(cLetter, drive);
  // Acts on the drive object shared with every holder of the slot, so the change does not need to
  // be stored back in the registry.
  if (result.Ok()) drive->SetDiscPresent(bPresent);
  return result;
}

DriveResult Drives::SetFailingSectors(char cLetter, int32_t lFirstLBA, int32_t lCount) {
  // Tested before the lookup, so a bad range is reported as such even when the letter has no
  // drive.
  if (lFirstLBA < 0 || lCount <= 0)
    return Result(DriveResult::kBadArgument, "a failing range needs sectors");
  std::shared_ptr<cdrom::VirtualDrive> drive;
  DriveResult result = VirtualOn(cLetter, drive);
  if (result.Ok()) drive->AddFailingSectors(lFirstLBA, lCount);
  return result;
}

DriveResult Drives::ClearFailingSectors(char cLetter) {
  std::shared_ptr<cdrom::VirtualDrive> drive;
  DriveResult result = VirtualOn(cLetter, drive);
  if (result.Ok()) drive->ClearFailingSectors();
  return result;
}

DriveResult Drives::SetReadOnlyDevice(char cLetter, bool bReadOnly) {
  std::shared_ptr<cdrom::VirtualDrive> drive;
  DriveResult result = VirtualOn(cLetter, drive);
  if (result.Ok()) drive->SetReadOnlyDevice(bReadOnly);
  return result;
}

} // namespace trackfuse
