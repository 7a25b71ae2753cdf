// The Monkey's Audio encoder over a library that plays a script: what it
// hands the library, block sizes, the APE tag it appends, failures of the
// library, a missing library.
#include "Control/encoders/EncAPE.h"

#include <gtest/gtest.h>

#include "Control/stream/cDLL.h"
#include "Control/tags/ApeTag.h"
#include "platform/common/Endian.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/ScriptedMacLibrary.h"

namespace trackfuse::test {
namespace {

// Member order matters. script_ refers into mac_ and out_ needs dir_, so both owners come first.
// enc_ is last, so it is built with the scripted library in place and destroyed before that
// library and the folder go.
class EncAPEScripted : public ::testing::Test {
protected:
  int32_t Init(const std::string& sPath) {
    int32_t cb = 0;
    return enc_.Init(sPath, 44100, 2, 16, cb);
  }

  ScriptedMacLibrary mac_;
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
  // One channel of 8 bits makes 1 byte per frame, so the byte rate below equals the sample rate,
  // 22050.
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

TEST_F(EncAPEScripted, RefusesBadArgumentsWithoutTheLibrary) {
  int32_t cb = 0;
  EXPECT_EQ(enc_.Init("", 44100, 2, 16, cb), EncAPE::kErrInit);
  EXPECT_EQ(enc_.Init(out_, 0, 2, 16, cb), EncAPE::kErrInit);
  EXPECT_EQ(enc_.Init(out_, 44100, 0, 16, cb), EncAPE::kErrInit);
  EXPECT_EQ(enc_.Init(out_, 44100, 2, -8, cb), EncAPE::kErrInit);
  // Each call above has one bad argument. A start records its path in the script, so a path that
  // is still empty shows that none of them got that far.
  EXPECT_TRUE(script_.startedPath.empty());
}

TEST_F(EncAPEScripted, TakesBlocksUpTo8192BytesAndMeasuresTheFile) {
  ASSERT_EQ(Init(out_), 0);
  // One byte over the limit, so the same buffer serves the largest accepted size and the smallest
  // refused one.
  const Bytes block(8193, 0);
  EXPECT_EQ(enc_.Encode(block.data(), 8192), 0);
  EXPECT_EQ(enc_.Encode(block.data(), 8193), EncAPE::kErrBlockTooLarge);
  // Only the accepted block is listed: the oversized one is turned away before the library sees
  // it.
  EXPECT_EQ(script_.addedSizes, (std::vector<int>{8192}));
  // The count follows the file and not the input: it equals the bytes the scripted library wrote
  // at its start, although 8192 bytes of PCM were accepted.
  EXPECT_EQ(enc_.BytesProcessed(), static_cast<double>(script_.startBytes.size()));
  script_.addDataResult = 1001;
  // 100 bytes are well within the limit, so this failure can only come from the library's own
  // result, and it has a code of its own.
  EXPECT_EQ(enc_.Encode(block.data(), 100), EncAPE::kErrRefused);
}

TEST_F(EncAPEScripted, AppendsSevenItemsAndTheFooterAtTheEndOfTheFinishedFile) {
  ASSERT_EQ(Init(out_), 0);
  ASSERT_EQ(enc_.DeInit(), 0);
  EXPECT_EQ(script_.finishes, 1);
  EXPECT_EQ(script_.compressDestroys, 1);
  const Bytes file = ReadFileBytes(out_);
  const size_t cbData = script_.startBytes.size();
  // An item takes 8 bytes of size and flags, its key, a zero and its value. The seven keys have 43
  // letters together, so with one-byte values the items take 7 * 10 + 43 = 113 bytes, and the
  // 32-byte footer makes 145.
  ASSERT_EQ(file.size(), cbData + 145);
  EXPECT_EQ(Slice(file, 0, cbData), Bytes(script_.startBytes.begin(), script_.startBytes.end()));
  // Each empty item: size 1, flags 0, key and its zero, one zero byte.
  EXPECT_EQ(Slice(file, cbData, 17),
            (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 'A', 'r', 't', 'i', 's', 't', 0, 0, /* next */ 1}));
  const uint8_t* footer = file.data() + file.size() - 32;
  EXPECT_EQ(std::string(footer, footer + 8), "APETAGEX");
  EXPECT_EQ(endian::GetLE32(footer + 8), 1000u);
  // The size field counts the items and the footer itself, 113 + 32, but no header, since the tag
  // has none.
  EXPECT_EQ(endian::GetLE32(footer + 12), 145u);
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
  // Composer can be set but has no item in the tag. The whole list is compared in order below, so
  // an eighth entry would fail the test.
  enc_.Composer("not written");
  ASSERT_EQ(Init(out_), 0);
  ASSERT_EQ(enc_.DeInit(), 0);
  std::vector<std::pair<std::string, std::string>> items;
  for (const ApeTagItem& item : ReadApeTag(out_))
    items.emplace_back(item.sKey, item.sValue);
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"Artist", "Ärtist"},
                                                                     {"Album", "Album"},
                                                                     {"Title", "Title"},
                                                                     {"Year", "2026"},
                                                                     {"Genre", "Rock"},
                                                                     {"TrackNumber", "7"},
                                                                     {"Comment", "Comment"}}));
}

TEST_F(EncAPEScripted, FailuresOfTheLibraryAreReportedAndLeaveNothingOpen) {
  // A refused start: the compressor goes, and no DeInit is needed.
  script_.startResult = 1000;
  EXPECT_EQ(Init(out_), EncAPE::kErrInit);
  EXPECT_EQ(script_.compressDestroys, 1);
  EXPECT_EQ(enc_.DeInit(), 0);
  EXPECT_EQ(script_.finishes, 0);
  EXPECT_FALSE(PathExists(out_));

  script_.startResult = 0;
  script_.createError = 1;
  EXPECT_EQ(Init(out_), EncAPE::kErrInit);
  // The count goes from 1 to 2: a compressor that comes with a creation error is still destroyed
  // by Init.
  EXPECT_EQ(script_.compressDestroys, 2);

  // A file the library could not finish is not whole, and gets no tag.
  script_.createError = 0;
  script_.finishResult = 1001;
  ASSERT_EQ(Init(out_), 0);
  EXPECT_EQ(enc_.DeInit(), 5);
  // The file holds just what the library wrote at its start, without the 145 bytes a tag would
  // add.
  EXPECT_EQ(FileSizeOf(out_), static_cast<int64_t>(script_.startBytes.size()));
}

TEST(EncAPE, AMissingLibraryIsRaisedByInit) {
  cDLL::ScopedRedirect missing("MACDll.dll", {"libtrackfuse-no-such-library.so"});
  TempDir dir;
  // Constructed outside the try block: making the encoder must succeed without the library, and
  // only Init may throw.
  EncAPE enc;
  int32_t cb = 0;
  try {
    enc.Init(dir.File("out.ape"), 44100, 2, 16, cb);
    ADD_FAILURE() << "started without the library";
  } catch (const ComponentError& e) {
    EXPECT_EQ(e.Number(), 53);
    // The message names the library the encoder asked for, not the file the redirect sent it to.
    EXPECT_STREQ(e.what(), "File not found: MACDll.dll");
  }
  // After the throw there is no run to close, and DeInit counts that as success.
  EXPECT_EQ(enc.DeInit(), 0);
  EXPECT_FALSE(PathExists(dir.File("out.ape")));
}

} // namespace
} // namespace trackfuse::test
