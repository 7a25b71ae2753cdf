// Opening, closing and bad input: what fails, what ends cleanly, and what
// one reader does across many files.
#include <gtest/gtest.h>

#include "tests/support/MediaTools.h"
#include "tests/support/TestFiles.h"
#include "tests/wm/ReaderFixtures.h"
#include "tests/wm/ReaderHarness.h"

namespace trackfuse::test {
namespace {

using namespace wm;

// Every call that needs a file is refused in two states: before the first Open and again after
// Close, which is why the second Close fails.
TEST(SyncReaderLifecycle, CallsBeforeOpenAndTwiceOpenAreRefused) {
  auto reader = NewReader();
  uint32_t n = 0;
  EXPECT_EQ(reader->GetOutputCount(&n), NS_E_INVALID_REQUEST);
  EXPECT_EQ(reader->Close(), NS_E_INVALID_REQUEST);
  EXPECT_EQ(reader->SetRange(0, 0), NS_E_INVALID_REQUEST);
  WmPtr<INSSBuffer> sample;
  EXPECT_EQ(reader->GetNextSample(0, sample.put(), nullptr, nullptr, nullptr, nullptr, nullptr),
            NS_E_INVALID_REQUEST);
  // A refused Open must leave the reader closed, or the valid Open that follows could not succeed.
  EXPECT_EQ(reader->Open(nullptr), E_POINTER);
  ASSERT_EQ(OpenPath(*reader, Fixtures().mp3Cbr), S_OK);
  // The second file is valid, so only the reader's being open can cause the refusal. The first
  // file stays open, as the successful Close shows.
  EXPECT_EQ(OpenPath(*reader, Fixtures().wmaV2Stereo), NS_E_INVALID_REQUEST);
  EXPECT_EQ(reader->Close(), S_OK);
  EXPECT_EQ(reader->Close(), NS_E_INVALID_REQUEST);
  EXPECT_EQ(WMCreateSyncReader(nullptr, WMT_RIGHT_PLAYBACK, nullptr), E_POINTER);
}

TEST(SyncReaderLifecycle, OneReaderServesFileAfterFileWithNothingLeftOver) {
  const ReaderFixtures& f = Fixtures();
  auto reader = NewReader();
  // Counted after the reader is created, so whatever creation opens belongs to the baseline.
  const int nDescriptors = OpenDescriptorCount();
  // The second round also puts the two-stream file after mp3Vbr, so each file is opened on a used
  // reader.
  for (int round = 0; round < 2; ++round) {
    for (const std::string* path : {&f.twoAudioStreams, &f.wmaV2Mono, &f.mp3Vbr}) {
      ASSERT_EQ(OpenPath(*reader, *path), S_OK) << *path;
      // The previous file's choices do not carry over: output 0 in 16 bits.
      WmPtr<IWMOutputMediaProps> props;
      ASSERT_EQ(reader->GetOutputProps(0, props.put()), S_OK);
      EXPECT_EQ(FormatOf(*props).wBitsPerSample, 16);
      if (path == &f.twoAudioStreams) {
        ASSERT_EQ(ChooseFormat(*reader, 1, 0), S_OK);
        // 50 frames are expected to give 50 bytes, so the chosen format takes one byte a frame;
        // the default 16 bits would give at least 100.
        ASSERT_EQ(reader->SetRangeByFrame(2, 100, 50), S_OK);
        EXPECT_EQ(ReadToEnd(*reader).pcm.size(), 50u);
      } else {
        // A range or format left from the file before would change these bytes.
        EXPECT_EQ(ReadToEnd(*reader).pcm, FfmpegDecode(*path));
      }
      ASSERT_EQ(reader->Close(), S_OK);
    }
  }
  EXPECT_EQ(OpenDescriptorCount(), nDescriptors);
  // Releasing an open reader closes its file.
  ASSERT_EQ(OpenPath(*reader, f.wmv), S_OK);
  reader.reset();
  EXPECT_EQ(OpenDescriptorCount(), nDescriptors);
}

TEST(SyncReaderLifecycle, WhatIsNotMediaFailsToOpenAndLeavesNothingOpen) {
  TempDir dir;
  const std::string empty = dir.File("empty.wma");
  WriteFileBytes(empty, {});
  const std::string text = dir.File("notes.mp3");
  const std::string words = "These are not the samples you are looking for.\n";
  WriteFileBytes(text, Bytes(words.begin(), words.end()));
  auto reader = NewReader();
  const int nDescriptors = OpenDescriptorCount();
  // The four cases are a missing path, a directory, an empty file and plain text. They share one
  // reader, so each failure must leave it closed for the next Open.
  for (const std::string& path : {dir.File("missing.wma"), dir.Path(), empty, text}) {
    EXPECT_EQ(OpenPath(*reader, path), NS_E_FILE_OPEN_FAILED) << path;
    uint32_t n = 0;
    EXPECT_EQ(reader->GetOutputCount(&n), NS_E_INVALID_REQUEST);
  }
  EXPECT_EQ(OpenDescriptorCount(), nDescriptors);
  // A name with a colon is a file, never a protocol.
  const std::string colon = dir.File("file:odd.mp3");
  // The content is a good MP3, so only the name could make Open fail.
  WriteFileBytes(colon, ReadFileBytes(Fixtures().mp3Cbr));
  EXPECT_EQ(OpenPath(*reader, colon), S_OK);
}

TEST(SyncReaderLifecycle, TruncatedAndDamagedFilesEndCleanly) {
  TempDir dir;
  const Bytes wma = ReadFileBytes(Fixtures().wmaV2Stereo);
  const std::string truncated = dir.File("truncated.wma");
  WriteFileBytes(truncated, Slice(wma, 0, wma.size() * 2 / 3));
  Bytes damaged = ReadFileBytes(Fixtures().mp3Cbr);
  // XOR with a nonzero mask changes every byte it touches. The file must have at least 3000 bytes
  // for the loop to stay inside: 3000 / 3 + 2000 = 3000.
  for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 2000; ++i)
    damaged[i] ^= 0x5A;
  const std::string damagedMp3 = dir.File("damaged.mp3");
  WriteFileBytes(damagedMp3, damaged);
  for (const std::string* path : {&truncated, &damagedMp3}) {
    auto reader = NewReader();
    const HRESULT hr = OpenPath(*reader, *path);
    if (hr != S_OK) continue; // refusing is clean too
    const ReadResult read = ReadToEnd(*reader);
    EXPECT_EQ(read.end, NS_E_NO_MORE_SAMPLES) << *path;
    // Damaged packets are skipped, not the rest of the file.
    EXPECT_GT(read.pcm.size(), FfmpegDecode(*path).size() / 2) << *path;
    EXPECT_TRUE(read.bContiguous);
  }
}

} // namespace
} // namespace trackfuse::test
