// Track files read from disc, and the track they name.
#include <gtest/gtest.h>

#include "Control/cd/DecCDA.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

TEST(CdTrackFile, ReadFromAFileAnywhere) {
  test::TempDir dir;
  const std::array<uint8_t, 44> bytes = CdTrackFile::ForTrack(3, 33000, 4711, 0xC0FFEE42).Render();
  const std::string sPath = dir.File("deep/below/the/root/Track03.cda");
  test::RunOrFail("mkdir -p " + test::Quote(dir.File("deep/below/the/root")));
  test::WriteFileBytes(sPath, test::Bytes(bytes.begin(), bytes.end()));
  // No virtual disc is set up in this test: track number, start and length come from the file's
  // bytes alone.
  const std::optional<CdTrackFile> file = ReadCdTrackFile(sPath);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->TrackNumber, 3);
  EXPECT_EQ(TrackStartOf(*file), 33000);
  EXPECT_EQ(TrackLengthOf(*file), 4711);

  // Four bytes short of the 44 a track file renders to. This file, a missing one and a directory
  // give an empty result rather than an exception.
  test::WriteFileBytes(dir.File("short.cda"), test::Bytes(bytes.begin(), bytes.begin() + 40));
  EXPECT_FALSE(ReadCdTrackFile(dir.File("short.cda")));
  EXPECT_FALSE(ReadCdTrackFile(dir.File("missing.cda")));
  EXPECT_FALSE(ReadCdTrackFile(dir.Path()));
}

} // namespace
} // namespace trackfuse
