// The c_APEDecompress_* exports on jmac's files: bit-exact PCM at every
// level and width, what GetInfo says, seeking to any block, and files that
// are damaged or not APE at all.
#include <gtest/gtest.h>

#include "platform/common/Endian.h"
#include "platform/mac/apesdk.h"
#include "tests/mac/ApeTestMedia.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::ape {
namespace {

using namespace trackfuse::test;
using namespace trackfuse::ape::test;

// Two fixtures drive the exports from the caller's side. The parameterised one encodes a file for
// each level and shape and compares the whole decode with the WAV's data chunk.
// ApeDecompressOneFile opens one file in SetUp and keeps the handle, whose read position the seeks
// and reads of a test move along; GoogleTest builds a new fixture object for each test, so no
// position carries over. The refusal and damage tests write altered or hand-made files into the
// fixture's folder, open them through handles of their own and destroy those themselves.
class ApeDecompressJmac : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ApeDecompressJmac, DecodesBitExactly) {
  const LevelCase& c = GetParam();
  TempDir dir;
  const JmacMedia media = MakeJmacMedia(dir, "in", c.shape, c.level);
  ASSERT_FALSE(media.ape.empty());
  // 5000 blocks a call: calls that cross the frame edges.
  const ExportDecode decoded = DecodeWithExports(media.ape, 5000);
  EXPECT_EQ(decoded.error, ERROR_SUCCESS);
  // Compared as one boolean, so a mismatch reports the decoded size, which tells a short decode
  // from wrong samples.
  EXPECT_TRUE(decoded.pcm == WavDataChunk(media.wav)) << decoded.pcm.size() << " bytes decoded";
}

// Crosses six shapes with five levels, 30 cases in all. A shape is rate, channels, bits and
// seconds: {44100, 2, 16, 2.5} is 110250 blocks, which is two frames of 73728, so the 15th call of
// 5000 blocks (70000 to 75000) spans the edge. At levels 4 and 5 a frame is four times as long and
// the same shape fits in one.
std::vector<LevelCase> AllLevelsAndWidths() {
  std::vector<LevelCase> cases;
  // 22.05 kHz mono for 3 s at c5 is a file FFmpeg 5.1 is known to get wrong.
  const PcmShape shapes[] = {
      {44100, 2, 16, 2.5}, {22050, 1, 16, 3.0}, {44100, 2, 8, 2.0},
      {11025, 1, 8, 2.0},  {48000, 2, 24, 2.0}, {22050, 1, 24, 2.0},
  };
  for (int level = 1; level <= 5; ++level)
    for (const PcmShape& shape : shapes)
      cases.push_back({shape, level});
  return cases;
}

// GoogleTest needs the names to be unique and made of letters, digits and underscores, so
// TestNameOf must tell apart any case added to the list.
INSTANTIATE_TEST_SUITE_P(Levels, ApeDecompressJmac, ::testing::ValuesIn(AllLevelsAndWidths()),
                         TestNameOf);

// A two-frame stereo file of jmac's and its PCM, shared by the tests below.
class ApeDecompressOneFile : public ::testing::Test {
protected:
  // The frame length jmac uses at level 2, the level SetUp encodes at. 2.2 s at 44100 Hz is about
  // 97020 blocks: one full frame and a final one of about 23292.
  static constexpr int kBlocksPerFrame = 73728;
  void SetUp() override {
    media_ = MakeJmacMedia(dir_, "in", {44100, 2, 16, 2.2}, 2);
    ASSERT_FALSE(media_.ape.empty());
    pcm_ = WavDataChunk(media_.wav);
    totalBlocks_ = static_cast<int>(pcm_.size() / 4);
    // Starts as a value that is not success, so the check below proves that Create wrote it.
    int error = -1;
    h_ = c_APEDecompress_Create(media_.ape.c_str(), &error);
    ASSERT_TRUE(h_) << error;
    ASSERT_EQ(error, ERROR_SUCCESS);
  }
  // GoogleTest also runs this after a fatal failure in SetUp, when h_ can still be null.
  void TearDown() override { c_APEDecompress_Destroy(h_); }

  // Reads on from the current position and returns just the blocks reported, at 4 bytes a block. A
  // count left at -1 is taken as 0, which keeps the end iterator inside the buffer. The check is
  // an EXPECT because ASSERT macros work only in functions that return void.
  Bytes Read(int nBlocks) {
    std::vector<char> buffer(size_t(nBlocks) * 4);
    int got = -1;
    EXPECT_EQ(c_APEDecompress_GetData(h_, buffer.data(), nBlocks, &got), ERROR_SUCCESS);
    return Bytes(buffer.begin(), buffer.begin() + size_t(std::max(got, 0)) * 4);
  }
  int Info(APE_DECOMPRESS_FIELDS field) { return c_APEDecompress_GetInfo(h_, field, 0, 0); }

  TempDir dir_;
  JmacMedia media_;
  // The data chunk alone, without the WAV header, so block n starts at byte n * 4.
  Bytes pcm_;
  int totalBlocks_ = 0;
  APE_DECOMPRESS_HANDLE h_ = nullptr;
};

TEST_F(ApeDecompressOneFile, GetInfoDescribesTheFile) {
  const int64_t cbFile = trackfuse::test::FileSizeOf(media_.ape);
  // Rounded down: 97020 blocks give 2200 ms. The product is taken in 64 bits because 32 would
  // overflow past 2147483 blocks, about 48 s.
  const int lengthMs = static_cast<int>(int64_t(totalBlocks_) * 1000 / 44100);
  struct {
    APE_DECOMPRESS_FIELDS field;
    int expected;
  } const fields[] = {
      {APE_INFO_FILE_VERSION, 3990},
      {APE_INFO_COMPRESSION_LEVEL, 2000},
      {APE_INFO_FORMAT_FLAGS, 0},
      {APE_INFO_SAMPLE_RATE, 44100},
      {APE_INFO_BITS_PER_SAMPLE, 16},
      {APE_INFO_BYTES_PER_SAMPLE, 2},
      {APE_INFO_CHANNELS, 2},
      {APE_INFO_BLOCK_ALIGN, 4},
      {APE_INFO_BLOCKS_PER_FRAME, kBlocksPerFrame},
      {APE_INFO_FINAL_FRAME_BLOCKS, totalBlocks_ - kBlocksPerFrame},
      {APE_INFO_TOTAL_FRAMES, 2},
      {APE_INFO_WAV_HEADER_BYTES, 44},
      {APE_INFO_WAV_TERMINATING_BYTES, 0},
      {APE_INFO_WAV_DATA_BYTES, static_cast<int>(pcm_.size())},
      {APE_INFO_WAV_TOTAL_BYTES, static_cast<int>(pcm_.size()) + 44},
      {APE_INFO_APE_TOTAL_BYTES, static_cast<int>(cbFile)},
      {APE_INFO_TOTAL_BLOCKS, totalBlocks_},
      {APE_INFO_LENGTH_MS, lengthMs},
      {APE_INFO_AVERAGE_BITRATE, static_cast<int>(cbFile * 8 / lengthMs)},
      {APE_DECOMPRESS_CURRENT_BLOCK, 0},
      {APE_DECOMPRESS_CURRENT_MS, 0},
      {APE_DECOMPRESS_TOTAL_BLOCKS, totalBlocks_},
      {APE_DECOMPRESS_LENGTH_MS, lengthMs},
  };
  // Runs before any seek or read, since the table expects the current position to be 0. The
  // bitrate row is bits per millisecond, which equals kilobits per second.
  for (const auto& f : fields)
    EXPECT_EQ(Info(f.field), f.expected) << "field " << int(f.field);
  // 88200 / 44100 is exactly 2000 ms, and the block lies 14472 blocks into the second frame.
  ASSERT_EQ(c_APEDecompress_Seek(h_, 88200), ERROR_SUCCESS);
  EXPECT_EQ(Info(APE_DECOMPRESS_CURRENT_BLOCK), 88200);
  EXPECT_EQ(Info(APE_DECOMPRESS_CURRENT_MS), 2000);
}

// The order jumps backwards as well as forwards, so a seek can't pass by merely decoding on. The
// last position has 1500 blocks on either side of the frame edge, and totalBlocks_ - 1 leaves a
// single block to read.
TEST_F(ApeDecompressOneFile, SeekLandsOnTheBlockInsideFramesAndAtTheirEdges) {
  constexpr int kRead = 3000;
  for (int block : {50000, 0, kBlocksPerFrame - 1, kBlocksPerFrame, kBlocksPerFrame + 1, 1,
                    totalBlocks_ - 1, kBlocksPerFrame - kRead / 2}) {
    ASSERT_EQ(c_APEDecompress_Seek(h_, block), ERROR_SUCCESS) << block;
    EXPECT_EQ(Info(APE_DECOMPRESS_CURRENT_BLOCK), block);
    EXPECT_TRUE(Read(kRead) == Slice(pcm_, size_t(block) * 4, size_t(kRead) * 4))
        << "at block " << block;
  }
  // The position just behind the last block is a legal target; reading there succeeds with no
  // blocks.
  ASSERT_EQ(c_APEDecompress_Seek(h_, totalBlocks_), ERROR_SUCCESS);
  EXPECT_TRUE(Read(10).empty()) << "the end";
}

TEST_F(ApeDecompressOneFile, AnOutOfRangeSeekFailsAndKeepsThePosition) {
  // A position other than 0, so that a failed seek which rewinds would show.
  ASSERT_EQ(c_APEDecompress_Seek(h_, 1234), ERROR_SUCCESS);
  for (int block : {-1, totalBlocks_ + 1, INT32_MAX})
    EXPECT_NE(c_APEDecompress_Seek(h_, block), ERROR_SUCCESS) << block;
  EXPECT_EQ(Info(APE_DECOMPRESS_CURRENT_BLOCK), 1234);
  // Info gives only the reported position; the samples prove that the decoder is really there.
  EXPECT_TRUE(Read(100) == Slice(pcm_, 1234 * 4, 400));
}

TEST_F(ApeDecompressOneFile, GetDataTakesAnyCountAndRefusesBadArguments) {
  Bytes all;
  // The first three reads end at block 74104, the third having crossed the frame edge. The last
  // asks for more than is left and must come back short, not fail.
  for (int n : {1, 7, 4096, 70000, 1, 100000}) {
    const Bytes part = Read(n);
    all.insert(all.end(), part.begin(), part.end());
  }
  EXPECT_TRUE(all == pcm_);
  EXPECT_TRUE(Read(1).empty());
  int got = -1;
  char buffer[16];
  EXPECT_EQ(c_APEDecompress_GetData(h_, buffer, 0, &got), ERROR_SUCCESS);
  EXPECT_EQ(got, 0);
  EXPECT_NE(c_APEDecompress_GetData(h_, buffer, -1, &got), ERROR_SUCCESS);
  EXPECT_NE(c_APEDecompress_GetData(h_, nullptr, 4, &got), ERROR_SUCCESS);
  EXPECT_NE(c_APEDecompress_GetData(h_, buffer, 4, nullptr), ERROR_SUCCESS);
  EXPECT_NE(c_APEDecompress_GetData(nullptr, buffer, 4, &got), ERROR_SUCCESS);
  EXPECT_EQ(got, 0);
}

TEST_F(ApeDecompressOneFile, RefusesWhatItCannotRead) {
  const Bytes good = ReadFileBytes(media_.ape);
  // Patches a copy, so the cases don't add up. Offset 4 holds the version; offsets from 52 on lie
  // in the header behind the 52-byte descriptor.
  auto patched = [&](size_t at, uint16_t value) {
    Bytes b = good;
    endian::PutLE16(b.data() + at, value);
    return b;
  };
  const std::string text = "hello, this is text\n";
  struct Case {
    const char* name;
    Bytes bytes;
    int error;
  } const cases[] = {
      {"empty", {}, ERROR_INVALID_INPUT_FILE},
      {"text", Bytes(text.begin(), text.end()), ERROR_INVALID_INPUT_FILE},
      {"truncated header", Slice(good, 0, 70), ERROR_INVALID_INPUT_FILE},
      {"three channels", patched(52 + 18, 3), ERROR_UNSUPPORTED_CHANNEL_COUNT},
      {"32-bit", patched(52 + 16, 32), ERROR_UNSUPPORTED_BIT_DEPTH},
      {"version 3.70", patched(4, 3700), ERROR_UNSUPPORTED_FILE_VERSION},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.File("bad.ape");
    WriteFileBytes(path, c.bytes);
    int error = 0;
    EXPECT_EQ(c_APEDecompress_Create(path.c_str(), &error), nullptr) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  int error = 0;
  EXPECT_EQ(c_APEDecompress_Create(dir_.File("missing.ape").c_str(), &error), nullptr);
  EXPECT_NE(error, ERROR_SUCCESS);
  EXPECT_EQ(c_APEDecompress_Create(nullptr, &error), nullptr);
  EXPECT_NE(error, ERROR_SUCCESS);
  // The error pointer is optional: without it the null handle alone tells of the failure.
  EXPECT_EQ(c_APEDecompress_Create(dir_.Path().c_str(), nullptr), nullptr) << "a folder";
}

// The single header of a version before the descriptor, hand-made: one
// frame, a peak level and a seek element count.
Bytes OldHeaderFile(uint16_t version) {
  // 32 bytes of header, 4 each for peak level, seek count and the one seek entry, 1 for the bit
  // table, then 64 of frame data. The frame so starts at 45, the value stored at offset 40.
  // Whatever isn't set below stays zero.
  Bytes b(32 + 4 + 4 + 4 + 1 + 64, 0);
  std::memcpy(b.data(), "MAC ", 4);
  endian::PutLE16(b.data() + 4, version);
  endian::PutLE16(b.data() + 6, 2000);
  endian::PutLE16(b.data() + 8, 4 | 16 | 32); // peak level, seek elements, no WAV header
  endian::PutLE16(b.data() + 10, 2);
  endian::PutLE32(b.data() + 12, 44100);
  endian::PutLE32(b.data() + 24, 1);    // frames
  endian::PutLE32(b.data() + 28, 1000); // final frame blocks
  endian::PutLE32(b.data() + 36, 1);    // seek elements
  endian::PutLE32(b.data() + 40, 45);   // the frame, after the bit table
  return b;
}

// The headers agree with each other, so Create succeeds, and the damage comes out only when
// GetData decodes the frame.
TEST_F(ApeDecompressOneFile, OlderVersionsOpenAndTheirZeroFrameIsDamage) {
  for (uint16_t version : {3800, 3809, 3900, 3930}) {
    const std::string path = dir_.File("old.ape");
    WriteFileBytes(path, OldHeaderFile(version));
    int error = -1;
    const APE_DECOMPRESS_HANDLE h = c_APEDecompress_Create(path.c_str(), &error);
    ASSERT_TRUE(h) << version;
    EXPECT_EQ(c_APEDecompress_GetInfo(h, APE_INFO_FILE_VERSION, 0, 0), version);
    std::vector<char> pcm(1000 * 4);
    int blocks = -1;
    EXPECT_NE(c_APEDecompress_GetData(h, pcm.data(), 1000, &blocks), ERROR_SUCCESS) << version;
    EXPECT_EQ(blocks, 0);
    c_APEDecompress_Destroy(h);
  }
}

TEST_F(ApeDecompressOneFile, DamagedDataStopsWithAnErrorAndNothingAfterIt) {
  const Bytes good = ReadFileBytes(media_.ape);
  int error = -1;
  const APE_DECOMPRESS_HANDLE probe = c_APEDecompress_Create(media_.ape.c_str(), &error);
  ASSERT_TRUE(probe);
  c_APEDecompress_Destroy(probe);
  // The seek table starts at 76, behind descriptor and header, with 4 bytes an entry; the second
  // holds the frame's offset in the file.
  const size_t secondFrame = endian::GetLE32(good.data() + 76 + 4);

  Bytes flipped = good;
  for (size_t at = secondFrame + 100; at < secondFrame + 140; at += 8)
    flipped[at] ^= 0x5A;
  struct Case {
    const char* name;
    Bytes bytes;
  } const cases[] = {
      {"flipped bytes in the second frame", flipped},
      {"cut in the second frame", Slice(good, 0, secondFrame + 500)},
      {"cut in the first frame", Slice(good, 0, 2000)},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.File("damaged.ape");
    WriteFileBytes(path, c.bytes);
    const ExportDecode decoded = DecodeWithExports(path, 1000);
    EXPECT_NE(decoded.error, ERROR_SUCCESS) << c.name;
    // At most the first frame, 73728 * 4 = 294912 bytes, can come out. The next check demands that
    // it is a true prefix of the PCM, so no wrong sample precedes the error.
    EXPECT_LE(decoded.pcm.size(), secondFrame > 0 ? size_t(kBlocksPerFrame) * 4 : 0) << c.name;
    EXPECT_TRUE(decoded.pcm == Slice(pcm_, 0, decoded.pcm.size())) << c.name;

    // And it stays stopped: no blocks, the same error, a seek refused.
    APE_DECOMPRESS_HANDLE h = c_APEDecompress_Create(path.c_str(), &error);
    ASSERT_TRUE(h) << c.name;
    std::vector<char> buffer(size_t(kBlocksPerFrame) * 4 * 2);
    int got = 0;
    int rc = ERROR_SUCCESS;
    // A call may hand out the good blocks with success and leave the error to the next one, so it
    // asks up to three times.
    for (int i = 0; i < 3 && rc == ERROR_SUCCESS; ++i)
      rc = c_APEDecompress_GetData(h, buffer.data(), kBlocksPerFrame * 2, &got);
    EXPECT_NE(rc, ERROR_SUCCESS) << c.name;
    EXPECT_EQ(c_APEDecompress_GetData(h, buffer.data(), 10, &got), rc) << c.name;
    EXPECT_EQ(got, 0);
    // Block 0 lies before the damage in two of the cases and is refused all the same: the error
    // belongs to the handle, not to a position.
    EXPECT_NE(c_APEDecompress_Seek(h, 0), ERROR_SUCCESS) << c.name;
    c_APEDecompress_Destroy(h);
  }
}

} // namespace
} // namespace trackfuse::ape
