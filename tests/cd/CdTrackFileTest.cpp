// The 44-byte track files: their form, read and written as twins.
#include <gtest/gtest.h>

#include "Control/cd/CdTrackFile.h"
#include "Control/cd/DecCDA.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

CdTrackFile TrackThree() {
  CdTrackFile file;
  file.TrackNumber = 3;
  file.DiscSerial = 0xC0FFEE42;
  file.StartLBA = 33000;
  file.LengthSectors = 4711;
  file.StartMSF = {7, 22, 0};  // 33150 frames
  file.LengthMSF = {1, 2, 61}; // 4711 frames
  return file;
}

TEST(CdTrackFile, RendersTheFormAndReadsItBack) {
  const std::array<uint8_t, 44> bytes = TrackThree().Render();
  const uint8_t head[] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'C', 'D', 'D', 'A',
                          'f', 'm', 't', ' ', 24, 0, 0, 0, 1,   0,   3,   0};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin()));
  const std::optional<CdTrackFile> back = CdTrackFile::Parse(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->TrackNumber, 3);
  EXPECT_EQ(back->DiscSerial, 0xC0FFEE42u);
  EXPECT_EQ(back->StartLBA, 33000u);
  EXPECT_EQ(back->LengthSectors, 4711u);
  EXPECT_EQ(back->StartFromMSF(), 33000);
  EXPECT_EQ(back->LengthFromMSF(), 4711);
  EXPECT_EQ(back->Render(), bytes);
}

TEST(CdTrackFile, OtherBytesAreNoTrackFile) {
  const std::array<uint8_t, 44> good = TrackThree().Render();
  struct Case {
    const char* sWhat;
    size_t iByte;
    uint8_t nValue;
  } const cases[] = {{"RIFF", 0, 'X'},  {"RIFF size", 4, 37}, {"CDDA", 8, 'W'},
                     {"fmt ", 12, 'F'}, {"fmt size", 16, 16}, {"version", 20, 2}};
  for (const Case& c : cases) {
    std::array<uint8_t, 44> bad = good;
    bad[c.iByte] = c.nValue;
    EXPECT_FALSE(CdTrackFile::Parse(bad)) << c.sWhat;
  }
  EXPECT_FALSE(CdTrackFile::Parse(std::span<const uint8_t>(good.data(), 43)));
}

TEST(CdTrackFile, ReadFromAFileAnywhere) {
  test::TempDir dir;
  const std::array<uint8_t, 44> bytes = TrackThree().Render();
  const std::string sPath = dir.File("deep/below/the/root/Track03.cda");
  test::RunOrFail("mkdir -p " + test::Quote(dir.File("deep/below/the/root")));
  test::WriteFileBytes(sPath, test::Bytes(bytes.begin(), bytes.end()));
  const std::optional<CdTrackFile> file = ReadCdTrackFile(sPath);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->TrackNumber, 3);

  test::WriteFileBytes(dir.File("short.cda"), test::Bytes(bytes.begin(), bytes.begin() + 40));
  EXPECT_FALSE(ReadCdTrackFile(dir.File("short.cda")));
  EXPECT_FALSE(ReadCdTrackFile(dir.File("missing.cda")));
  EXPECT_FALSE(ReadCdTrackFile(dir.Path()));
}

} // namespace
} // namespace trackfuse
