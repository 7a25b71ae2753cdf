// The Monkey's Audio decoder over a library that plays a script: block
// arithmetic of reads and seeks, what it reports, the APE tag at the file's
// end, a missing library.
#include "Control/decoders/DecAPE.h"

#include <gtest/gtest.h>

#include "Control/stream/cDLL.h"
#include "tests/support/TestFiles.h"
#include "tests/support/fakes/ScriptedMacLibrary.h"

namespace trackfuse::test {
namespace {

using namespace std::string_literals;

// Copies every char of the string, embedded zeros too, so the tag blocks below must come in as ""s
// literals; a plain literal would stop at its first zero.
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Member order matters: script_ refers into mac_, file_ is built from dir_, and dec_ comes last,
// so it is destroyed first, while the scripted library and the folder still exist.
class DecAPEScripted : public ::testing::Test {
protected:
  // The audio comes from the script, so these bytes matter only in that the file exists and does
  // not end in an APE tag.
  void SetUp() override { WriteFileBytes(file_, Bytes(64, 1)); }

  ScriptedMacLibrary mac_;
  MacScript& script_ = mac_.script;
  TempDir dir_;
  std::string file_ = dir_.File("a.ape");
  DecAPE dec_;
};

TEST_F(DecAPEScripted, ReportsWhatTheLibrarySaysInTheFilesOwnWidth) {
  script_.sampleRate = 22050;
  script_.channels = 1;
  script_.bitsPerSample = 8;
  script_.averageKbps = 700;
  script_.lengthMs = 2500;
  script_.totalBlocks = 55125;
  script_.currentMs = 1234;
  ASSERT_EQ(dec_.OpenSource(file_), STRM_OK);
  EXPECT_EQ(dec_.Samplerate(), 22050);
  EXPECT_EQ(dec_.Channels(), 1);
  EXPECT_EQ(dec_.BitsPerSample(), 8);
  // The library reports kilobits: 700 * 1000 = 700000 bits per second.
  EXPECT_EQ(dec_.Bitrate(), 700000);
  EXPECT_EQ(dec_.Duration(), 2500);
  EXPECT_EQ(dec_.Position(), 1234);
  EXPECT_FALSE(dec_.Force16Bit());
  const WAVEFORMATEX& wfx = *dec_.WFXPointer();
  EXPECT_EQ(wfx.wFormatTag, WAVE_FORMAT_PCM);
  // One channel of 8 bits makes a one-byte block, so the byte rate equals the sample rate of
  // 22050.
  EXPECT_EQ(wfx.nBlockAlign, 1);
  EXPECT_EQ(wfx.nAvgBytesPerSec, 22050u);
}

TEST_F(DecAPEScripted, ReadsWholeBlocksAndEndsWithNothing) {
  script_.blocksLeft = 5000;
  ASSERT_EQ(dec_.OpenSource(file_), STRM_OK);
  std::vector<uint8_t> buffer(8192, 0xEE);
  // Starting at -1 shows that Read itself sets the count.
  int32_t cbRead = -1;
  EXPECT_EQ(dec_.Read(buffer.data(), 8192, cbRead), STRM_OK);
  EXPECT_EQ(cbRead, 8192);
  // 8190 bytes hold 2047 blocks of four bytes; nothing is written past them.
  std::vector<uint8_t> fresh(8192, 0xEE);
  EXPECT_EQ(dec_.Read(fresh.data(), 8190, cbRead), STRM_OK);
  EXPECT_EQ(cbRead, 8188);
  EXPECT_EQ(fresh[8188], 0xEE);
  // 905 blocks are left, 3620 bytes. A short read is still STRM_OK here; only a read that gets no
  // blocks at all reports the end.
  EXPECT_EQ(dec_.Read(buffer.data(), 8192, cbRead), STRM_OK);
  EXPECT_EQ(cbRead, (5000 - 2048 - 2047) * 4);
  EXPECT_FALSE(dec_.EndOfStream());
  EXPECT_EQ(dec_.Read(buffer.data(), 8192, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
  EXPECT_TRUE(dec_.EndOfStream());
  // Each request is the buffer size divided by the block size, rounded down, and not what is left:
  // the third and fourth calls still ask for 2048 blocks with 905 and 0 remaining.
  EXPECT_EQ(script_.blocksAsked, (std::vector<int>{2048, 2047, 2048, 2048}));
}

TEST_F(DecAPEScripted, SeeksTurnPercentAndSecondsIntoBlocks) {
  script_.totalBlocks = 1000000;
  script_.lengthMs = 22676;
  ASSERT_EQ(dec_.OpenSource(file_), STRM_OK);
  EXPECT_EQ(dec_.SeekTo(50, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(dec_.SeekTo(0, SEEK_SECONDS), STRM_OK);
  // 11 s of 22.676 s: 48.509 % of the blocks.
  EXPECT_EQ(dec_.SeekTo(11, SEEK_SECONDS), STRM_OK);
  for (int32_t v : {101, -1})
    EXPECT_EQ(dec_.SeekTo(v, SEEK_PERCENT), DECAPE_OUT_OF_RANGE) << v;
  // 23 s is 23000 ms, past the length of 22676 ms.
  for (int32_t v : {23, -1})
    EXPECT_EQ(dec_.SeekTo(v, SEEK_SECONDS), DECAPE_OUT_OF_RANGE) << v;
  // Only the three accepted seeks reach the library. 11000 / 22676 of 1000000 blocks is 485094.4,
  // cut to 485094.
  EXPECT_EQ(script_.seeks, (std::vector<int>{500000, 0, 485094}));
}

// With a length of 0 no time can be scaled to blocks, so a target of 0 has to be answered without
// dividing by the length. Even 50 % is refused, although the library reports 40 blocks.
TEST_F(DecAPEScripted, WithoutALengthOnlyTheStartIsASeekTarget) {
  script_.lengthMs = 0;
  script_.totalBlocks = 40;
  ASSERT_EQ(dec_.OpenSource(file_), STRM_OK);
  EXPECT_EQ(dec_.SeekTo(0, SEEK_SECONDS), STRM_OK);
  EXPECT_EQ(dec_.SeekTo(0, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(dec_.SeekTo(1, SEEK_SECONDS), DECAPE_OUT_OF_RANGE);
  EXPECT_EQ(dec_.SeekTo(50, SEEK_PERCENT), DECAPE_OUT_OF_RANGE);
  EXPECT_EQ(script_.seeks, (std::vector<int>{0, 0}));
}

TEST_F(DecAPEScripted, OpensOnlyWhatExistsAndWhatTheLibraryTakes) {
  EXPECT_EQ(dec_.OpenSource(dir_.File("none.ape")), DECAPE_CANT_OPEN);
  // The path is checked before the library is asked for a decompressor.
  EXPECT_EQ(script_.decompressCreates, 0);
  ASSERT_EQ(dec_.OpenSource(file_), STRM_OK);
  // A missing file leaves the open one open.
  EXPECT_EQ(dec_.OpenSource(dir_.File("none.ape")), DECAPE_CANT_OPEN);
  EXPECT_EQ(script_.decompressDestroys, 0);
  // Now the file exists but the library refuses it. By then the decompressor of the earlier file
  // has been destroyed, so nothing is left open, and the close below must not destroy it a second
  // time.
  script_.createFails = true;
  EXPECT_EQ(dec_.OpenSource(file_), DECAPE_CANT_OPEN);
  EXPECT_EQ(script_.decompressDestroys, 1);
  EXPECT_EQ(dec_.CloseSource(), STRM_OK);
  EXPECT_EQ(script_.decompressDestroys, 1);
}

TEST_F(DecAPEScripted, TagsComeFromTheApeTagAtTheEnd) {
  // Two items, the second holding two values; an item count of 3 runs past
  // the block and is ignored from there.
  const Bytes items = BytesOf("\x07\0\0\0\0\0\0\0Artist\0Band\xC3\xA9\0"
                              "\x05\0\0\0\0\0\0\0Title\0one\0t"s);
  // The size field counts the items and this 32-byte footer but not what precedes them: 41 + 32 =
  // 73, which fits the one char, and the three zeros after it complete the 32-bit field. The count
  // of 3 follows.
  const Bytes footer = BytesOf("APETAGEX\xE8\x03\0\0"s + static_cast<char>(items.size() + 32) +
                               "\0\0\0\x03\0\0\0"s + std::string(12, '\0'));
  // The 100 leading bytes stand for audio, so the tag can be found only from the end of the file.
  WriteFileBytes(file_, Concat({Bytes(100, 9), items, footer}));
  ASSERT_EQ(dec_.OpenSource(file_), STRM_OK);
  ASSERT_EQ(dec_.Tags().TagCount(), 2);
  EXPECT_EQ(dec_.Tags().TagItem(1)->TagName(), "Artist");
  EXPECT_EQ(dec_.Tags().TagItem(1)->TagValue(), "Band\xC3\xA9");
  EXPECT_EQ(dec_.Tags().TagItem(2)->TagName(), "Title");
  EXPECT_EQ(dec_.Tags().TagItem(2)->TagValue(), "one");

  // The next file has none.
  WriteFileBytes(file_, Bytes(100, 9));
  ASSERT_EQ(dec_.OpenSource(file_), STRM_OK);
  EXPECT_EQ(dec_.Tags().TagCount(), 0);
}

TEST(DecAPE, AMissingLibraryIsRaisedByTheFirstCallThatNeedsIt) {
  cDLL::ScopedRedirect missing("MACDll.dll", {"libtrackfuse-no-such-library.so"});
  TempDir dir;
  WriteFileBytes(dir.File("a.ape"), Bytes(64, 1));
  DecAPE dec;
  // A missing file needs no library.
  EXPECT_EQ(dec.OpenSource(dir.File("none.ape")), DECAPE_CANT_OPEN);
  try {
    // Unlike the missing file above, which gives a result code, a library that can't be loaded
    // raises an exception, so the next line runs only if the open returned.
    dec.OpenSource(dir.File("a.ape"));
    ADD_FAILURE() << "opened without the library";
  } catch (const ComponentError& e) {
    EXPECT_EQ(e.Number(), 53);
    EXPECT_STREQ(e.what(), "File not found: MACDll.dll");
  }
  // After the failed load, closing still succeeds and raises nothing.
  EXPECT_EQ(dec.CloseSource(), STRM_OK);
}

} // namespace
} // namespace trackfuse::test
