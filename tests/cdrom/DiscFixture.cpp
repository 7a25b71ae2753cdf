/*
 * Attaches a disc image whose sectors carry their own file sector number, so a test can tell from
 * the data which sector a read returned. Both constructors go through Attach, which writes the BIN
 * and the cue sheet before attaching; the destructor detaches. MarkOf reverses MarkedSector.
 */
#include "tests/cdrom/DiscFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace trackfuse::test {

// Repeats the sector number in all 588 words of the sector, in the machine's byte order.
Bytes MarkedSector(uint32_t lFileSector) {
  Bytes sector(2352);
  for (size_t i = 0; i < sector.size(); i += 4)
    std::memcpy(&sector[i], &lFileSector, 4);
  // Word 0 differs, so that no marked sector is silence.
  sector[0] ^= 0xA5;
  return sector;
}

Bytes MarkedBin(uint32_t lSectors) {
  Bytes bin;
  bin.reserve(static_cast<size_t>(lSectors) * 2352);
  for (uint32_t i = 0; i < lSectors; ++i) {
    Bytes sector = MarkedSector(i);
    bin.insert(bin.end(), sector.begin(), sector.end());
  }
  return bin;
}

// Returns -1 for silence and -2 for anything else that is not exactly one marked sector. The
// number comes from word 1, since word 0 is altered; comparing with a rebuilt sector catches
// shifted or mixed data.
int64_t MarkOf(const uint8_t* pSector) {
  bool bSilent = true;
  for (int i = 0; i < 2352 && bSilent; ++i)
    bSilent = pSector[i] == 0;
  if (bSilent) return -1;
  uint32_t lMark;
  std::memcpy(&lMark, pSector + 4, 4);
  return std::memcmp(MarkedSector(lMark).data(), pSector, 2352) == 0 ? lMark : -2;
}

DiscFixture::DiscFixture(uint32_t lSectors, const std::string& sCue, char cLetter) {
  Attach(MarkedBin(lSectors), sCue, cLetter);
}

DiscFixture::DiscFixture(const Bytes& bin, const std::string& sCue, char cLetter) {
  Attach(bin, sCue, cLetter);
}

void DiscFixture::Attach(const Bytes& bin, const std::string& sCue, char cLetter) {
  WriteFileBytes(dir_.File("disc.bin"), bin);
  WriteFileBytes(dir_.File("disc.cue"), Bytes(sCue.begin(), sCue.end()));
  // cLetter is the letter asked for, cLetter_ receives the one given.
  const DriveResult result = Drives::AttachImage(dir_.File("disc.cue"), cLetter_, cLetter);
  EXPECT_TRUE(result.Ok()) << result.sText;
}

DiscFixture::~DiscFixture() {
  if (cLetter_) Drives::DetachImage(cLetter_);
}

std::string SimpleCue(std::initializer_list<uint32_t> starts) {
  std::string sCue = "FILE \"disc.bin\" BINARY\n";
  int n = 1;
  for (uint32_t lStart : starts) {
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02u:%02u:%02u\n", n++,
                  lStart / 4500, lStart / 75 % 60, lStart % 75);
    sCue += line;
  }
  return sCue;
}

} // namespace trackfuse::test
