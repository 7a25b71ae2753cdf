// The CD manager's choice of method, track selection, streaming and seeks,
// over a drive-access method that holds its discs in memory.
#include <gtest/gtest.h>

#include "Control/cd/cdManager.h"
#include "tests/cd/FakeCdAccess.h"

namespace trackfuse {
namespace {

using test::FakeCdAccess;
using test::FakeDisc;

// Fixture around one manager. Init hands it a factory with a single fake, so tests can compare
// what the manager delivers with the reads the fake recorded. The manager outlives the discs
// declared in a test body, so the fake must not look at its discs during teardown.
class CdManagerTest : public ::testing::Test {
protected:
  // One fake method over the given drives; Fake() is the one in use.
  bool Init(std::vector<const FakeDisc*> drives) {
    // The factory sets fake_ itself, so Fake() follows the latest candidate made. The candidate
    // list takes ownership before the return, which leaves fake_ a borrowed pointer: use it only
    // after Init has succeeded.
    return manager.InitManagerFrom([this, drives] {
      std::vector<std::unique_ptr<cCDAccess>> candidates;
      auto fake = std::make_unique<FakeCdAccess>(drives);
      fake_ = fake.get();
      candidates.push_back(std::move(fake));
      return candidates;
    });
  }
  FakeCdAccess& Fake() { return *fake_; }

  // Reads until the manager stops; returns its last result.
  int32_t ReadAll(std::vector<uint8_t>& out, int32_t cbChunk = 5000) {
    std::vector<uint8_t> chunk(static_cast<size_t>(cbChunk));
    for (;;) {
      int32_t cbRead = -1;
      const int32_t result = manager.Read(chunk.data(), cbChunk, cbRead);
      // Appended before the result is checked, so bytes that arrive together with the end or an
      // error count too. The default chunk of 5000 is no multiple of a 2352-byte sector, so calls
      // straddle sectors and blocks.
      out.insert(out.end(), chunk.begin(), chunk.begin() + cbRead);
      if (result != STRM_OK) return result;
    }
  }

  static std::vector<uint8_t> SectorsOf(int32_t lFirst, int32_t nSectors) {
    std::vector<uint8_t> bytes;
    for (int32_t s = lFirst; s < lFirst + nSectors; ++s)
      for (int32_t i = 0; i < kRawSectorBytes; ++i)
        bytes.push_back(FakeDisc::ByteAt(s, i));
    return bytes;
  }

  cdManager manager;
  FakeCdAccess* fake_ = nullptr;
};

TEST_F(CdManagerTest, TriesTheMethodsInOrderAndStopsAtTheFirstReady) {
  const FakeDisc disc{{100}};
  int nInits[3] = {};
  ASSERT_TRUE(manager.InitManagerFrom([&] {
    std::vector<std::unique_ptr<cCDAccess>> candidates;
    // Candidate 0 refuses to initialise, 1 succeeds and 2 must stay untouched, hence the counts 1,
    // 1, 0. The counters live in the test because the fakes are handed over to the manager.
    for (int i = 0; i < 3; ++i)
      candidates.push_back(
          std::make_unique<FakeCdAccess>(std::vector<const FakeDisc*>{&disc}, i != 0, &nInits[i]));
    return candidates;
  }));
  EXPECT_EQ(nInits[0], 1);
  EXPECT_EQ(nInits[1], 1);
  EXPECT_EQ(nInits[2], 0);
  EXPECT_EQ(manager.DeviceCount(), 1);
  EXPECT_EQ(manager.DeviceChar(0), "D");
}

TEST_F(CdManagerTest, WithoutAMethodNothingIsReady) {
  EXPECT_FALSE(manager.InitManagerFrom([] { return std::vector<std::unique_ptr<cCDAccess>>{}; }));
  EXPECT_FALSE(manager.Ready());
  EXPECT_EQ(manager.DeviceCount(), 0);
  EXPECT_EQ(manager.DeviceName(0), "");
  EXPECT_FALSE(manager.SelectDevice(0));
  EXPECT_EQ(manager.GetTOC(), nullptr);
  EXPECT_EQ(manager.SelectTrack(1), CDM_OUT_OF_RANGE);
  // A nonzero start value shows that Read itself writes the 0 even when there is nothing to read
  // from.
  int32_t cbRead = 7;
  uint8_t buffer[16];
  EXPECT_EQ(manager.Read(buffer, sizeof buffer, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
}

TEST_F(CdManagerTest, SelectTrackNamesOnlyTracks) {
  const FakeDisc disc{{300, 500, 700}};
  ASSERT_TRUE(Init({&disc}));
  ASSERT_TRUE(manager.SelectDevice(0));
  EXPECT_EQ(manager.SelectTrack(0), CDM_OUT_OF_RANGE);
  EXPECT_EQ(manager.SelectTrack(4), CDM_OUT_OF_RANGE); // the lead-out entry
  ASSERT_EQ(manager.SelectTrack(3), STRM_OK);
  // 300 + 500 sectors lie before track 3.
  EXPECT_EQ(manager.SelectedTrackStart(), 800);
  EXPECT_EQ(manager.SelectedTrackLength(), 700);
}

TEST_F(CdManagerTest, DeliversExactlyTheTracksSectorsInBlocksOfFour) {
  // 10 and 7 sectors: neither a multiple of four.
  const FakeDisc disc{{10, 7, 20}};
  // The third track puts real sectors behind track 2, so reading too far would show up as extra
  // bytes instead of a failed read.
  ASSERT_TRUE(Init({&disc}));
  ASSERT_TRUE(manager.SelectDevice(0));
  for (uint8_t nTrack : {1, 2}) {
    ASSERT_EQ(manager.SelectTrack(nTrack), STRM_OK);
    // Cleared after the selection, so the first entry is the first read made for streaming.
    Fake().Reads.clear();
    std::vector<uint8_t> out;
    EXPECT_EQ(ReadAll(out), STRM_END);
    const int32_t lStart = manager.SelectedTrackStart();
    const int32_t nSectors = manager.SelectedTrackLength();
    EXPECT_EQ(out, SectorsOf(lStart, nSectors)) << "track " << int(nTrack);
    ASSERT_GE(Fake().Reads.size(), 2u);
    EXPECT_EQ(Fake().Reads.front().lLBA, lStart);
    EXPECT_EQ(Fake().Reads.front().lSectors, 4);
    // 10 sectors are read as 4, 4, 2 and 7 sectors as 4, 3: the last read is cut to the remainder
    // so that it does not run into the next track.
    EXPECT_EQ(Fake().Reads.back().lSectors, nSectors % 4);
    EXPECT_TRUE(manager.EndOfStream());
  }
}

TEST_F(CdManagerTest, ReadCountsFromZeroWhateverTheCallerPassed) {
  const FakeDisc disc{{8}};
  ASSERT_TRUE(Init({&disc}));
  ASSERT_TRUE(manager.SelectDevice(0));
  ASSERT_EQ(manager.SelectTrack(1), STRM_OK);
  std::vector<uint8_t> buffer(100);
  // If Read added to this value, the count below would be 160.
  int32_t cbRead = 60; // left over from an earlier call
  EXPECT_EQ(manager.Read(buffer.data(), 100, cbRead), STRM_OK);
  EXPECT_EQ(cbRead, 100);
  const std::vector<uint8_t> expected = SectorsOf(0, 1);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected.begin()));
}

TEST_F(CdManagerTest, AReadErrorFailsTheReadWithWhatCameBefore) {
  FakeDisc disc{{20}};
  disc.lFailingLBA = 9;
  ASSERT_TRUE(Init({&disc}));
  ASSERT_TRUE(manager.SelectDevice(0));
  ASSERT_EQ(manager.SelectTrack(1), STRM_OK);
  std::vector<uint8_t> out;
  // With one sector per call, eight calls succeed. The ninth needs the block of sectors 8 to 11,
  // which fails on 9, so the readable sector 8 is lost with it.
  EXPECT_EQ(ReadAll(out, kRawSectorBytes), CDM_READ_FAILED);
  EXPECT_EQ(out, SectorsOf(0, 8)); // the block holding sector 9 is not delivered
}

TEST_F(CdManagerTest, DurationPositionAndSeeks) {
  // Four minutes, then one second.
  const FakeDisc disc{{18000, 75}};
  ASSERT_TRUE(Init({&disc}));
  ASSERT_TRUE(manager.SelectDevice(0));
  ASSERT_EQ(manager.SelectTrack(2), STRM_OK);
  EXPECT_EQ(manager.Duration(), 1000);
  std::vector<uint8_t> buffer(10);
  int32_t cbRead = 0;
  ASSERT_EQ(manager.Read(buffer.data(), 10, cbRead), STRM_OK);
  // The position counts sectors fetched, not bytes handed out: four sectors are 4 * 1000 / 75 = 53
  // ms, though just 10 bytes were taken.
  EXPECT_EQ(manager.Position(), 53);

  ASSERT_EQ(manager.SelectTrack(1), STRM_OK);
  EXPECT_EQ(manager.Duration(), 240000);
  // Targets in a track of 18000 sectors: 10 s * 75 = 750 and 50 percent = 9000. 240 s lands
  // exactly on the end and is accepted, 241 s is past it. Mode 7 is neither seconds nor percent;
  // it reports STRM_OK and moves nothing.
  struct Seek {
    int32_t lValue;
    int32_t lMode;
    int32_t lResult;
    int32_t lSectorAfter; // the first sector delivered next, -1 for no change
  } const seeks[] = {
      {10, SEEK_SECONDS, STRM_OK, 750},
      {50, SEEK_PERCENT, STRM_OK, 9000},
      {0, SEEK_PERCENT, STRM_OK, 0},
      {240, SEEK_SECONDS, STRM_OK, 18000},
      {241, SEEK_SECONDS, CDM_OUT_OF_RANGE, -1},
      {-1, SEEK_SECONDS, CDM_OUT_OF_RANGE, -1},
      {101, SEEK_PERCENT, CDM_OUT_OF_RANGE, -1},
      {-1, SEEK_PERCENT, CDM_OUT_OF_RANGE, -1},
      {5, 7, STRM_OK, -1},
  };
  for (const Seek& s : seeks) {
    // Puts every case at sector 7500 with most of a block still buffered, so no case depends on
    // where the previous one stopped.
    ASSERT_EQ(manager.SeekTo(100, SEEK_SECONDS), STRM_OK);
    ASSERT_EQ(manager.Read(buffer.data(), 10, cbRead), STRM_OK); // a block is buffered
    Fake().Reads.clear();
    EXPECT_EQ(manager.SeekTo(s.lValue, s.lMode), s.lResult) << s.lValue << "/" << s.lMode;
    if (s.lSectorAfter < 0) {
      // Nothing changed: the buffered block goes on.
      ASSERT_EQ(manager.Read(buffer.data(), 10, cbRead), STRM_OK);
      // A seek that dropped the buffer would show up here as a fresh read.
      EXPECT_TRUE(Fake().Reads.empty());
    } else if (s.lSectorAfter < 18000) {
      ASSERT_EQ(manager.Read(buffer.data(), 10, cbRead), STRM_OK);
      ASSERT_EQ(Fake().Reads.size(), 1u);
      EXPECT_EQ(Fake().Reads[0].lLBA, s.lSectorAfter) << s.lValue << "/" << s.lMode;
    } else {
      EXPECT_TRUE(manager.EndOfStream());
      EXPECT_EQ(manager.Read(buffer.data(), 10, cbRead), STRM_END);
      EXPECT_EQ(cbRead, 0);
    }
  }
}

TEST_F(CdManagerTest, WithNoTrackOnlyASeekToTheStartIsTaken) {
  const FakeDisc disc{{100}};
  ASSERT_TRUE(Init({&disc}));
  EXPECT_EQ(manager.Duration(), 0);
  EXPECT_EQ(manager.SeekTo(0, SEEK_SECONDS), STRM_OK);
  EXPECT_EQ(manager.SeekTo(0, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(manager.SeekTo(1, SEEK_SECONDS), CDM_OUT_OF_RANGE);
  // Half of a zero length would still be sector 0, yet it is refused: without a track the value
  // itself has to be 0.
  EXPECT_EQ(manager.SeekTo(50, SEEK_PERCENT), CDM_OUT_OF_RANGE);
}

TEST_F(CdManagerTest, AnotherTrackStartsWithItsOwnFirstSector) {
  const FakeDisc disc{{10, 6}};
  ASSERT_TRUE(Init({&disc}));
  ASSERT_TRUE(manager.SelectDevice(0));
  ASSERT_EQ(manager.SelectTrack(1), STRM_OK);
  std::vector<uint8_t> buffer(100);
  int32_t cbRead = 0;
  // 100 of the block's 9408 bytes are taken. The other 9308 must be discarded by the next
  // SelectTrack, or they would come out ahead of sector 10.
  ASSERT_EQ(manager.Read(buffer.data(), 100, cbRead), STRM_OK); // part of a block is left
  ASSERT_EQ(manager.SelectTrack(2), STRM_OK);
  std::vector<uint8_t> out;
  EXPECT_EQ(ReadAll(out), STRM_END);
  EXPECT_EQ(out, SectorsOf(10, 6));
}

} // namespace
} // namespace trackfuse
