#pragma once
// The CD drives the component can read from: this machine's optical drives
// and virtual drives backed by CUE/BIN disc images, each on a letter B to Z.
// Hosts list them, read a disc's table of contents, write the track files
// (Track01.cda, ...) that name its audio tracks, and attach or detach images.
// The drives are one set per process, shared by the component and the ASPI
// service.
//
// A track file names its disc by the serial at offset 24, DiscSerial of the
// disc's table of contents (track files made on Windows carry the volume
// serial its CD file system gives an audio disc instead; both are taken):
// the drive that holds the file's track is the one whose disc has that
// serial and a track at the file's start and length, else the first drive
// with a track at that start and length.

#include <cstdint>
#include <string>
#include <vector>

#include "trackfuse/Types.h"

namespace trackfuse {

struct DriveResult {
  enum Code : int32_t {
    kOk = 0,
    kNoSuchDrive = 1,  // no drive on that letter
    kNoDisc = 2,       // the drive holds no disc (or its tray is open)
    kBadImage = 3,     // a cue sheet or BIN that cannot be served
    kNoFreeLetter = 4, // every letter B to Z is taken
    kNotVirtual = 5,   // the operation needs a virtual drive
    kReadFailed = 6,   // the drive did not answer
    kWriteFailed = 7,  // a track file could not be written
    kBadArgument = 8,
  };
  Code lCode = kOk;
  std::string sText; // what went wrong, for people; empty on success

  bool Ok() const { return lCode == kOk; }
};

struct DriveEntry {
  char cLetter = 0;
  std::string sName;   // vendor, product and revision
  std::string sDevice; // "/dev/sr0", or the image's cue sheet
  bool bVirtual = false;
};

struct DiscTrack {
  int32_t nNumber = 0;
  int32_t lStartLBA = 0;
  int32_t lSectors = 0;
  bool bAudio = true;
};

struct DiscContents {
  std::vector<DiscTrack> Tracks; // in disc order, numbers ascending
  int32_t lLeadOutLBA = 0;
  uint32_t lSerial = 0; // DiscSerial of these tracks
};

// A 32-bit value that tells discs apart by their tables of contents: the
// track numbers, start addresses and the lead-out address. The same disc
// gives the same serial in every drive and through every access method.
TRACKFUSE_API uint32_t DiscSerial(const std::vector<DiscTrack>& tracks, int32_t lLeadOutLBA);

// The 44-byte track file of one audio track of a disc with that serial.
TRACKFUSE_API std::vector<uint8_t> TrackFileBytes(const DiscTrack& track, uint32_t lSerial);

class TRACKFUSE_API Drives final {
public:
  // Every drive, letters ascending.
  static std::vector<DriveEntry> List();

  static DriveResult ReadContents(char cLetter, DiscContents& contents);

  // Writes Track01.cda ... for the disc's audio tracks into sFolder (which
  // must exist); each file is complete or absent. The names written are
  // added to pWritten when given.
  static DriveResult WriteTrackFiles(char cLetter, const std::string& sFolder,
                                     std::vector<std::string>* pWritten = nullptr);

  // Puts the image of sCueSheet into a new virtual drive on the lowest free
  // letter (or on cLetterWanted when not 0), which is returned in cLetter.
  static DriveResult AttachImage(const std::string& sCueSheet, char& cLetter,
                                 char cLetterWanted = 0);
  static DriveResult DetachImage(char cLetter);

  // Test hooks for virtual drives. A drive without its disc answers "medium
  // not present"; sectors in a failing range answer "unrecovered read
  // error", as a drive does on a damaged disc.
  static DriveResult SetDiscPresent(char cLetter, bool bPresent);
  static DriveResult SetFailingSectors(char cLetter, int32_t lFirstLBA, int32_t lCount);
  static DriveResult ClearFailingSectors(char cLetter);
  // Makes opening for read and write (pass-through) fail, as where the
  // device may only be read.
  static DriveResult SetReadOnlyDevice(char cLetter, bool bReadOnly);
};

} // namespace trackfuse
