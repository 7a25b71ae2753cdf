// Seeking with SetRange: where the first sample lands, against ffmpeg's
// decode of the whole file.
#include <gtest/gtest.h>

#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"
#include "tests/wm/ReaderFixtures.h"
#include "tests/wm/ReaderHarness.h"

namespace trackfuse::test {
namespace {

using namespace wm;

constexpr uint64_t k30Seconds = 300'000'000;
constexpr uint32_t kRate = 44100;

// About a second from the reader, from where it stands.
std::vector<int16_t> ReadASecond(IWMSyncReader& reader, uint64_t& firstTime) {
  ReadResult read = ReadSamples(reader, 40);
  firstTime = read.firstTime;
  return Samples16(Slice(read.pcm, 0, kRate * 2));
}

struct SeekCase {
  const char* name;
  std::string SweepFixtures::*file;
};

class SyncReaderSeek : public ::testing::TestWithParam<SeekCase> {};

// Timestamps of these files are estimates or coarse: the start must come
// within 50 ms of the asked time, found by the best-matching lag of ffmpeg's
// decode from 50 ms before it.
TEST_P(SyncReaderSeek, ThirtySecondsStartsWithinFiftyMilliseconds) {
  const std::string& path = Sweeps().*GetParam().file;
  const Bytes whole = FfmpegDecode(path);
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, path), S_OK);
  ASSERT_EQ(reader->SetRange(k30Seconds, 0), S_OK);
  uint64_t firstTime = 0;
  const std::vector<int16_t> ours = ReadASecond(*reader, firstTime);
  ASSERT_EQ(ours.size(), kRate);
  // The time given is that of the first sample at or after the asked one.
  EXPECT_GE(firstTime, k30Seconds);
  EXPECT_LT(firstTime, k30Seconds + 10'000'000 / kRate + 1);
  const size_t fiftyMs = kRate / 20;
  const std::vector<int16_t> reference =
      Samples16(Slice(whole, (30 * kRate - fiftyMs) * 2, (kRate + 2 * fiftyMs) * 2));
  EXPECT_GT(BestLagCorrelation(ours, reference, 2 * fiftyMs), 0.95);
  // Well off the mark the sweep does not match.
  const std::vector<int16_t> early = Samples16(Slice(whole, 29 * kRate * 2, kRate * 2));
  EXPECT_LT(Correlation(ours, early), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Files, SyncReaderSeek,
                         ::testing::Values(SeekCase{"Wma", &SweepFixtures::wma},
                                           SeekCase{"Mp3Cbr", &SweepFixtures::mp3Cbr},
                                           SeekCase{"Mp3Vbr", &SweepFixtures::mp3Vbr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Exact timestamps (FLAC): the first sample is exactly the one asked for.
TEST(SyncReaderRange, ExactTimestampsStartOnTheSample) {
  const std::string& path = Sweeps().flac;
  const Bytes whole = FfmpegDecode(path);
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, path), S_OK);
  for (const uint64_t start : {k30Seconds + 1234, uint64_t{5'000'000}, uint64_t{590'000'000}}) {
    ASSERT_EQ(reader->SetRange(start, 2'000'000), S_OK);
    const ReadResult read = ReadToEnd(*reader);
    EXPECT_EQ(read.end, NS_E_NO_MORE_SAMPLES);
    const uint64_t frame = (start * kRate + 9'999'999) / 10'000'000;
    const uint64_t endFrame = ((start + 2'000'000) * kRate + 9'999'999) / 10'000'000;
    EXPECT_EQ(read.firstTime, (frame * 10'000'000 + kRate / 2) / kRate);
    EXPECT_EQ(read.pcm, Slice(whole, frame * 2, (endFrame - frame) * 2)) << start;
    EXPECT_TRUE(read.bContiguous);
  }
}

TEST(SyncReaderRange, ThePastEndFailsTheEndItselfIsEmpty) {
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, Sweeps().wma), S_OK);
  EXPECT_EQ(reader->SetRange(700'000'000, 0), NS_E_INVALID_REQUEST);
  EXPECT_EQ(reader->SetRangeByFrame(1, 70 * kRate, 0), NS_E_INVALID_REQUEST);
  EXPECT_EQ(reader->SetRange(0, -1), E_INVALIDARG);
  // After a refused range the reader still reads from where it was.
  EXPECT_EQ(ReadSamples(*reader, 3).end, S_OK);
  const auto attributes = ReadAttributes(*reader);
  const AttributeRead* duration = FindAttribute(attributes, "Duration");
  ASSERT_TRUE(duration);
  ASSERT_EQ(reader->SetRange(duration->Number(), 0), S_OK);
  EXPECT_LT(ReadToEnd(*reader).pcm.size(), kRate / 5 * 2);
}

TEST(SyncReaderRange, SeekBackToTheStartRepeatsTheFile) {
  const std::string& path = Sweeps().mp3Vbr;
  auto reader = NewReader();
  ASSERT_EQ(OpenPath(*reader, path), S_OK);
  ASSERT_EQ(reader->SetRange(k30Seconds, 0), S_OK);
  EXPECT_EQ(ReadSamples(*reader, 5).end, S_OK);
  ASSERT_EQ(reader->SetRange(0, 0), S_OK);
  const ReadResult read = ReadToEnd(*reader);
  EXPECT_EQ(read.firstTime, 0u);
  EXPECT_EQ(read.pcm, FfmpegDecode(path)); // lame's delay and padding trimmed as ffmpeg does
}

} // namespace
} // namespace trackfuse::test
