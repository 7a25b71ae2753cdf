// The Monkey's Audio encoder over a library that plays a script: what it
// hands the library, block sizes, the APE tag it appends, failures of the
// library and their reasons, inputs it refuses, a missing library.
#include "Control/encoders/EncAPE.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "Control/stream/cDLL.h"
#include "Control/tags/ApeTag.h"
#include "platform/common/Endian.h"
#include "tests/support/TestFiles.h"
#include "tests/support/fakes/ScriptedMacLibrary.h"

namespace trackfuse::test {
namespace {

// Members are built top to bottom and torn down in reverse, so enc_ goes first, while the scripted
// library and the temporary folder it may still be using exist. out_ is made from dir_ and has to
// stay below it.
class EncAPEScripted : public ::testing::Test {
protected:
  int32_t Init(const std::string& sPath) {
    int32_t cb = 0;
    return enc_.Init(sPath, 44100, 2, 16, cb);
  }

  ScriptedMacLibrary mac_;
  // An alias for the script inside mac_: assigning to it replaces the results the library will
  // give as well as what it has recorded.
  MacScript& script_ = mac_.script;
  TempDir dir_;
  std::string out_ = dir_.File("out.ape");
  EncAPE enc_;
};

TEST_F(EncAPEScripted, StartsTheLibraryWithThePcmAndTheLevelAsGiven) {
  int32_t cb = 0;
  ASSERT_EQ(enc_.Init(out_, 22050, 1, 8, cb), 0);
  EXPECT_EQ(cb, 8192);
  EXPECT_EQ(enc_.Extension(), "ape");
  EXPECT_EQ(script_.startedPath, out_);
  EXPECT_EQ(script_.startedFormat.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(script_.startedFormat.nChannels, 1);
  EXPECT_EQ(script_.startedFormat.nSamplesPerSec, 22050u);
  // One 8-bit channel makes 1-byte frames, so the byte rate equals the sample rate: 22050 * 1.
  EXPECT_EQ(script_.startedFormat.nBlockAlign, 1);
  EXPECT_EQ(script_.startedFormat.nAvgBytesPerSec, 22050u);
  EXPECT_EQ(script_.startedFormat.cbSize, 0);
  // Never set: handed over as 0, and the library judges it.
  EXPECT_EQ(script_.startedLevel, 0);
  EXPECT_EQ(script_.startedMaxAudioBytes, -1);
  EXPECT_FALSE(script_.startedWithHeaderData);
  EXPECT_EQ(script_.startedHeaderBytes, -1);

  enc_.CompressionLevel(4000);
  ASSERT_EQ(Init(out_), 0);
  EXPECT_EQ(script_.startedLevel, 4000);
  // The first run was finished before the second started.
  EXPECT_EQ(script_.finishes, 1);
}

TEST_F(EncAPEScripted, TellsTheLibraryTheExpectedLengthWithRoomToSpareForOneRun) {
  const struct {
    const char* what;
    int64_t ms;
    // Five seconds become 5000 + 625 + 10000 = 15625 ms, hence 689062 whole frames of 4 bytes.
    // Four hours become 16210000 ms, or 2859444000 bytes, past the largest int (2147483647), and
    // go over as -1 instead of wrapping.
    int nMaxAudioBytes;
  } cases[] = {
      // An eighth and ten seconds more, in 16-bit stereo at 44.1 kHz.
      {"five seconds", 5000, 15625 * 441 / 10 * 4},
      {"nothing", 0, 441000 * 4},
      {"unknown", -1, -1},
      {"more than the call can say", 4LL * 3600 * 1000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    enc_.ExpectMilliseconds(c.ms);
    ASSERT_EQ(Init(out_), 0);
    EXPECT_EQ(script_.startedMaxAudioBytes, c.nMaxAudioBytes);
    // No new ExpectMilliseconds: the Init before it used the length up, so a reused encoder cannot
    // carry the last track's length into the next.
    ASSERT_EQ(Init(out_), 0);
    EXPECT_EQ(script_.startedMaxAudioBytes, -1) << "a run without a length of its own";
  }
}

TEST_F(EncAPEScripted, RefusesBadArgumentsWithoutTheLibrary) {
  int32_t cb = 0;
  EXPECT_EQ(enc_.Init("", 44100, 2, 16, cb), EncAPE::kErrInit);
  EXPECT_EQ(enc_.Init(out_, 0, 2, 16, cb), EncAPE::kErrInit);
  EXPECT_EQ(enc_.Init(out_, 44100, 0, 16, cb), EncAPE::kErrInit);
  EXPECT_EQ(enc_.Init(out_, 44100, 2, -8, cb), EncAPE::kErrInit);
  EXPECT_TRUE(script_.startedPath.empty());
}

TEST_F(EncAPEScripted, TakesBlocksUpTo8192BytesAndCountsWhatTheLibraryWrote) {
  const Bytes block(8193, 0);
  EXPECT_EQ(enc_.Encode(block.data(), 100), cEncoderRun::kErrNotStarted);
  ASSERT_EQ(Init(out_), 0);
  script_.fileBytes = 12345;
  EXPECT_EQ(enc_.Encode(block.data(), 8192), 0);
  EXPECT_EQ(enc_.Encode(block.data(), 8193), EncAPE::kErrBlockTooLarge);
  EXPECT_EQ(enc_.Encode(block.data(), -1), EncAPE::kErrBlockTooLarge);
  // Only the accepted block is on record: the call before Init and both refused sizes stopped
  // short of the library.
  EXPECT_EQ(script_.addedSizes, (std::vector<int>{8192}));
  // As the library counts it: the file is not measured.
  EXPECT_EQ(enc_.BytesProcessed(), 12345.0);
  EXPECT_EQ(script_.fileBytesAsked, 1);
}

TEST_F(EncAPEScripted, AppendsSevenItemsAndTheFooterAtTheEndOfTheFinishedFile) {
  ASSERT_EQ(Init(out_), 0);
  ASSERT_EQ(enc_.DeInit(), 0);
  EXPECT_EQ(script_.finishes, 1);
  EXPECT_EQ(script_.compressDestroys, 1);
  const Bytes file = ReadFileBytes(out_);
  const size_t cbData = script_.startBytes.size();
  // Seven items of 8 bytes plus key and zero, with no values: 7 * 9 + 37 key letters = 100, and 32
  // for the footer.
  ASSERT_EQ(file.size(), cbData + 132);
  EXPECT_EQ(Slice(file, 0, cbData), Bytes(script_.startBytes.begin(), script_.startBytes.end()));
  // Each empty item: size 0, flags 0, key and its zero, no value bytes.
  EXPECT_EQ(
      Slice(file, cbData, 20),
      (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 'A', 'r', 't', 'i', 's', 't', 0, /* next */ 0, 0, 0, 0, 0}));
  // The footer is the last 32 bytes: the name, then little-endian version, tag size, item count
  // and flags, then 8 zero bytes. The size covers the items and the footer, not the audio in
  // front.
  const uint8_t* footer = file.data() + file.size() - 32;
  EXPECT_EQ(std::string(footer, footer + 8), "APETAGEX");
  EXPECT_EQ(endian::GetLE32(footer + 8), 1000u);
  EXPECT_EQ(endian::GetLE32(footer + 12), 132u);
  EXPECT_EQ(endian::GetLE32(footer + 16), 7u);
  EXPECT_EQ(endian::GetLE32(footer + 20), 0u);
  EXPECT_EQ(Slice(file, file.size() - 8, 8), Bytes(8, 0));

  enc_.Artist("Ärtist");
  enc_.Album("Album");
  enc_.Title("Title");
  enc_.SongYear("2026");
  enc_.Genre("Rock");
  enc_.TrackNr("7");
  enc_.Comment("Comment");
  enc_.Composer("not written");
  ASSERT_EQ(Init(out_), 0);
  ASSERT_EQ(enc_.DeInit(), 0);
  // Kept as a list, not a map, so that the comparison also holds the order of the items and the
  // absence of the composer.
  std::vector<std::pair<std::string, std::string>> items;
  for (const ApeTagItem& item : ReadApeTag(out_))
    items.emplace_back(item.sKey, item.sValue);
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"Artist", "Ärtist"},
                                                                     {"Album", "Album"},
                                                                     {"Title", "Title"},
                                                                     {"Year", "2026"},
                                                                     {"Genre", "Rock"},
                                                                     {"Track", "7"},
                                                                     {"Comment", "Comment"}}));
}

struct LibraryFailure {
  const char* what;
  MacScript script;
  // Expected results of the three calls, 0 being success. After a failed Init the other two are
  // not looked at.
  int32_t lInit, lEncode, lDeInit;
  // What Fault() gives once the run is over: the result code and the errno that came with it, 0
  // where the library's error had none.
  EncoderFault fault;
};

// Results of the library's calls: ERROR_IO_WRITE (1001) with its errno is a
// write failure (9), ERROR_INVALID_OUTPUT_FILE (1003) a file not made.
const LibraryFailure kLibraryFailures[] = {
    {"no compressor", {.createError = 1}, 4, 0, 0, {4, 0}},
    {"a refused start", {.startResult = 5000}, 4, 0, 0, {4, 0}},
    {"no file", {.startResult = 1003, .startErrno = ENOENT}, 4, 0, 0, {4, ENOENT}},
    {"no headers", {.startResult = 1001, .startErrno = ENOSPC}, 9, 0, 0, {9, ENOSPC}},
    {"a failed write", {.addDataResult = 1001, .addDataErrno = ENOSPC}, 0, 9, 9, {9, ENOSPC}},
    {"refused data", {.addDataResult = 5000}, 0, 4, 4, {4, 0}},
    {"a failed last write", {.finishResult = 1001, .finishErrno = EFBIG}, 0, 0, 9, {9, EFBIG}},
    {"a failed finish", {.finishResult = 5000}, 0, 0, 5, {5, 0}},
};

TEST_F(EncAPEScripted, AFailureOfTheLibraryFailsTheRunOnceWithItsReason) {
  const uint8_t block[16] = {};
  for (const LibraryFailure& c : kLibraryFailures) {
    SCOPED_TRACE(c.what);
    // Replacing the whole script also clears the counts of the row before, so the counts of 1
    // below belong to this row alone.
    script_ = c.script;
    std::remove(out_.c_str());
    EXPECT_EQ(Init(out_), c.lInit);
    if (c.lInit == 0) {
      EXPECT_EQ(enc_.Encode(block, 16), c.lEncode);
      EXPECT_EQ(enc_.Encode(block, 16), c.lEncode) << "a failed run stays failed";
      // The second call is answered from the remembered failure: one block on record after a
      // failed Encode, two where both succeeded.
      EXPECT_EQ(script_.addedSizes.size(), c.lEncode == 0 ? 2u : 1u) << "and takes no more blocks";
      EXPECT_EQ(enc_.DeInit(), c.lDeInit);
      EXPECT_EQ(script_.finishes, 1) << "the library finishes the file to what it holds";
      EXPECT_EQ(ReadApeTag(out_).size(), 7u) << "there was room for the tag";
    } else {
      // No DeInit follows a failed Init: nothing of the run stays open.
      EXPECT_EQ(enc_.DeInit(), 0);
      EXPECT_EQ(script_.finishes, 0);
      EXPECT_FALSE(PathExists(out_));
    }
    // One compressor destroyed in each row, the one whose creation reported an error included.
    EXPECT_EQ(script_.compressDestroys, 1);
    EXPECT_EQ(enc_.Fault().lCode, c.fault.lCode);
    EXPECT_EQ(enc_.Fault().iErrno, c.fault.iErrno);
  }
  // The last row's script is still in place. It fails the finish alone, so this Init succeeds and
  // clears the fault.
  ASSERT_EQ(Init(out_), 0);
  EXPECT_EQ(enc_.Fault().lCode, 0) << "a new run";
}

TEST_F(EncAPEScripted, ATagWithoutRoomIsLeftOutAndReportedOnlyWhenNothingElseFailed) {
  const uint8_t block[16] = {};
  for (const bool bWriteFailed : {false, true}) {
    SCOPED_TRACE(bWriteFailed ? "after a failed write" : "alone");
    script_.addDataResult = bWriteFailed ? 1001 : 0;
    script_.addDataErrno = ENOSPC;
    ASSERT_EQ(Init(out_), 0);
    // Result not checked: it is 0 in the first pass and the write failure in the second, where
    // DeInit must report it again.
    enc_.Encode(block, 16);
    {
      // The tag needs 132 bytes and gets 100. The limit starts after Init, when the library's own
      // bytes are already in the file.
      ScopedFileSizeLimit limit(script_.startBytes.size() + 100);
      EXPECT_EQ(enc_.DeInit(), cEncoderRun::kErrWriteFailed);
    }
    // The first failure wins: ENOSPC from the audio is not overwritten by the EFBIG of the tag.
    EXPECT_EQ(enc_.Fault().iErrno, bWriteFailed ? ENOSPC : EFBIG);
    EXPECT_EQ(FileSizeOf(out_), static_cast<int64_t>(script_.startBytes.size()))
        << "the file ends where the library left it";
  }
}

TEST(EncAPE, RefusesMoreThanTwoChannelsAndRatesTheCodecCannotTake) {
  const EncAPE enc;
  const struct {
    EncoderInput input;
    std::string sRefusal;
  } cases[] = {
      {{44100, 2, 16}, ""},
      {{8000, 1, 8}, ""},
      {{96000, 2, 24}, ""}, // the join hands it over as 16 bits
      {{44100, 6, 16}, "ape takes 1 or 2 channels; the first input has 6"},
      {{44100, 0, 16}, "ape takes 1 or 2 channels; the first input has 0"},
      {{0, 2, 16}, "ape takes 1 to 1000000 Hz; the first input has 0 Hz"},
      {{2000000, 1, 16}, "ape takes 1 to 1000000 Hz; the first input has 2000000 Hz"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(enc.Refusal(c.input), c.sRefusal)
        << c.input.lSampleRate << " Hz, " << c.input.nChannels << " channels";
  // 4 GiB of PCM: over six and a half hours of CD audio.
  EXPECT_EQ(enc.MostMilliseconds({44100, 2, 16}), 24347887);
  // Counted at 16 bits although the input has 24: 2^32 bytes / (48 * 2 * 2) bytes per millisecond
  // = 22369621.
  EXPECT_EQ(enc.MostMilliseconds({48000, 2, 24}), 22369621);
  // 8-bit input stays at one byte a sample: 2^32 / 8 = 536870912.
  EXPECT_EQ(enc.MostMilliseconds({8000, 1, 8}), 536870912);
  // A rate of 0 gives -1 rather than a division by zero.
  EXPECT_EQ(enc.MostMilliseconds({0, 2, 16}), -1);
}

TEST(EncAPE, AMissingLibraryIsRaisedByInit) {
  cDLL::ScopedRedirect missing("MACDll.dll", {"libtrackfuse-no-such-library.so"});
  TempDir dir;
  EncAPE enc;
  int32_t cb = 0;
  try {
    // Raised as an exception, not returned as kErrInit, so a caller that looks at the result alone
    // misses it.
    enc.Init(dir.File("out.ape"), 44100, 2, 16, cb);
    ADD_FAILURE() << "started without the library";
  } catch (const ComponentError& e) {
    EXPECT_EQ(e.Number(), 53);
    EXPECT_STREQ(e.what(), "File not found: MACDll.dll");
  }
  EXPECT_EQ(enc.DeInit(), 0);
  EXPECT_FALSE(PathExists(dir.File("out.ape")));
}

} // namespace
} // namespace trackfuse::test
