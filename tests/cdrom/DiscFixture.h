#pragma once
// Disc images for the suites: a BIN whose every sector tells which file
// sector it is, a cue sheet over it, and a virtual drive holding it for the
// scope of the fixture.

#include <cstdint>
#include <string>

#include "tests/support/TestFiles.h"
#include "trackfuse/Drives.h"

namespace trackfuse::test {

// 2352 bytes: the file sector's number in every 32-bit word.
Bytes MarkedSector(uint32_t lFileSector);
Bytes MarkedBin(uint32_t lSectors);
// The file sector a marked sector holds; -1 for silence, -2 for anything else.
int64_t MarkOf(const uint8_t* pSector);

class DiscFixture {
public:
  // A BIN of lSectors marked sectors, the cue text written beside it as
  // disc.cue (its FILE line names "disc.bin"), attached on cLetter (0: the
  // lowest free letter).
  DiscFixture(uint32_t lSectors, const std::string& sCue, char cLetter = 0);
  // A BIN of these bytes.
  DiscFixture(const Bytes& bin, const std::string& sCue, char cLetter = 0);
  ~DiscFixture();
  DiscFixture(const DiscFixture&) = delete;
  DiscFixture& operator=(const DiscFixture&) = delete;

  char Letter() const { return cLetter_; }
  std::string DevicePath() const { return std::string("\\\\.\\") + cLetter_ + ":"; }
  const TempDir& Dir() const { return dir_; }

private:
  void Attach(const Bytes& bin, const std::string& sCue, char cLetter);
  TempDir dir_;
  char cLetter_ = 0;
};

// A cue sheet of tracks starting at the given file sectors (INDEX 01).
std::string SimpleCue(std::initializer_list<uint32_t> starts);

} // namespace trackfuse::test
