#pragma once
// A disc image made of sox-made audio, attached to a virtual drive for the
// life of the object: the BIN holds the tracks' raw sectors one after the
// other, and the cue sheet is written as ripping tools write it.

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "trackfuse/Drives.h"

namespace trackfuse::test {

class VirtualDisc {
public:
  // One tone per track, each of the given number of sectors.
  VirtualDisc(const TempDir& dir, const std::string& sName, const std::vector<int32_t>& sectors,
              double hz = 440);
  ~VirtualDisc();
  VirtualDisc(const VirtualDisc&) = delete;
  VirtualDisc& operator=(const VirtualDisc&) = delete;

  char Letter() const { return cLetter_; }
  const Bytes& Bin() const { return bin_; }
  // The raw sectors of track n (1-based).
  Bytes TrackBytes(int32_t nTrack) const;
  // The track files the drive shows, written into a folder of their own.
  std::vector<std::string> TrackFiles() const;

private:
  const TempDir& dir_;
  std::string sName_;
  std::vector<int32_t> sectors_;
  Bytes bin_;
  char cLetter_ = 0;
};

} // namespace trackfuse::test
