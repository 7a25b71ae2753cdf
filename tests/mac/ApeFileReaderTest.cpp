// The file layer's reading side on jmac's files: the headers, where every
// frame is, and each frame's bytes in stream order; and what it does with
// files that are not sound APE files.
#include <gtest/gtest.h>

#include "platform/common/Endian.h"
#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFileReader.h"
#include "platform/mac/file/MemoryByteSource.h"
#include "tests/mac/ApeTestMedia.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::ape {
namespace {

using namespace trackfuse::test;
using namespace trackfuse::ape::test;

// Holds ApeFileReader against sources it has no part in: the WAV the file was made from, and the
// raw file bytes put in stream order by StreamOrderFrom. A test opens a reader from a path or,
// through OpenBytes, from memory, takes the layout from Info and Frames, and then calls ReadFrame
// with a buffer of its own. Broken headers and seek tables must be refused by Open, whereas
// missing frame data shows only when ReadFrame comes to the frame it belongs to. The constant is
// jmac's frame length at levels 1 to 3.
constexpr uint32_t kJmacBlocksPerFrame = 73728;

// Gives the reader ownership of a source in memory, so damaged images needn't be written to disk.
// A refusal is a null pointer, with the reason in error.
std::unique_ptr<ApeFileReader> OpenBytes(const Bytes& bytes, int& error) {
  return ApeFileReader::Open(std::make_unique<MemoryByteSource>(bytes), error);
}

// The frame data of the whole file in stream order, swapped here word by
// word from the first frame on, independently of the reader.
Bytes StreamOrderFrom(const Bytes& file, size_t first) {
  Bytes stream(file.begin() + first, file.end());
  // Filled up with zeros to whole words, 10 bytes becoming 12, so that the loop can swap the last
  // word too.
  stream.resize((stream.size() + 3) / 4 * 4);
  for (size_t i = 0; i < stream.size(); i += 4) {
    // Reverses the four bytes of a word: 1 2 3 4 becomes 4 3 2 1.
    std::swap(stream[i], stream[i + 3]);
    std::swap(stream[i + 1], stream[i + 2]);
  }
  return stream;
}

class ApeFileReaderOnJmac : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ApeFileReaderOnJmac, DescribesTheStreamAndHandsOutEveryFrameInStreamOrder) {
  const LevelCase& c = GetParam();
  TempDir dir;
  const JmacMedia media = MakeJmacMedia(dir, "in", c.shape, c.level);
  ASSERT_FALSE(media.ape.empty());
  const Bytes pcm = WavDataChunk(media.wav);
  const Bytes file = ReadFileBytes(media.ape);

  int error = -1;
  auto reader = ApeFileReader::Open(media.ape, error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(error, ERROR_SUCCESS);
  const ApeStreamInfo& info = reader->Info();
  EXPECT_EQ(info.version, 3990);
  EXPECT_EQ(info.compressionLevel, c.level * 1000);
  EXPECT_EQ(info.channels, c.shape.channels);
  EXPECT_EQ(info.bitsPerSample, c.shape.bits);
  EXPECT_EQ(info.sampleRate, c.shape.rate);
  // jmac's frames grow four times at the two highest levels.
  EXPECT_EQ(info.blocksPerFrame, kJmacBlocksPerFrame * (c.level >= 4 ? 4 : 1));
  const uint64_t blocks = pcm.size() / info.BlockAlign();
  EXPECT_EQ(info.TotalBlocks(), blocks);
  // Rounded up, for the short final frame: 88200 blocks are (88200 + 73727) / 73728 = 2 frames.
  EXPECT_EQ(reader->FrameCount(), (blocks + info.blocksPerFrame - 1) / info.blocksPerFrame);
  // In these files nothing follows the frame data, so it reaches to the end of the file.
  EXPECT_EQ(info.firstFramePosition + info.frameDataBytes, file.size());
  EXPECT_EQ(info.wavHeaderBytes, 44u);

  const Bytes stream = StreamOrderFrom(file, info.firstFramePosition);
  std::vector<uint8_t> buffer;
  uint64_t blocksSeen = 0;
  for (uint32_t i = 0; i < reader->FrameCount(); ++i) {
    const ApeFrameEntry& entry = reader->Frames()[i];
    if (i > 0) {
      // The seek table's entry, as the file stores it.
      const size_t at = info.seekTablePosition + 4 * i;
      EXPECT_EQ(entry.position, endian::GetLE32(file.data() + at));
    }
    CodedFrame frame;
    ASSERT_EQ(reader->ReadFrame(i, buffer, frame), ERROR_SUCCESS);
    // A frame may come with more bytes than its entry counts, because the reader adds some of what
    // follows for the decoder to look ahead into. The comparison below therefore uses the length
    // handed out, not entry.bytes.
    ASSERT_GE(frame.bytes.size(), entry.bytes);
    // Words are counted from the first frame, not from this one, so a frame that starts inside a
    // word must still equal its slice of the whole swapped stream.
    const size_t from = entry.position - info.firstFramePosition;
    EXPECT_EQ(Bytes(frame.bytes.begin(), frame.bytes.end()),
              Slice(stream, from, frame.bytes.size()))
        << "frame " << i;
    // Bounds the extra: the lookahead, and up to three bytes for filling a word.
    EXPECT_LE(frame.bytes.size(), entry.bytes + ApeFileReader::kLookaheadBytes + 3);
    blocksSeen += frame.blocks;
  }
  // Proves that the short final frame is counted with its own length and that no block is lost or
  // counted twice.
  EXPECT_EQ(blocksSeen, blocks);
  // The index just behind the last frame is the first bad one. The temporary CodedFrame is
  // dereferenced to give the call an object it can bind to.
  EXPECT_EQ(reader->ReadFrame(reader->FrameCount(), buffer, *std::make_unique<CodedFrame>()),
            ERROR_BAD_PARAMETER);
}

// All four cases have several frames, so frame edges are tested even at level 4: 48000 * 7 =
// 336000 blocks against 294912 a frame.
INSTANTIATE_TEST_SUITE_P(Layouts, ApeFileReaderOnJmac,
                         ::testing::Values(LevelCase{{44100, 2, 16, 2.0}, 2},
                                           LevelCase{{22050, 1, 16, 4.0}, 1},
                                           LevelCase{{8000, 1, 8, 20.0}, 3},
                                           LevelCase{{48000, 2, 24, 7.0}, 4}),
                         TestNameOf);

TEST(ApeFileReader, ReadsTheSameFromMemoryAsFromTheFile) {
  TempDir dir;
  const JmacMedia media = MakeJmacMedia(dir, "in", {44100, 2, 16, 2.0}, 2);
  ASSERT_FALSE(media.ape.empty());
  int error = -1;
  auto fromFile = ApeFileReader::Open(media.ape, error);
  const Bytes file = ReadFileBytes(media.ape);
  auto fromMemory = OpenBytes(file, error);
  ASSERT_TRUE(fromFile && fromMemory);
  ASSERT_EQ(fromFile->FrameCount(), fromMemory->FrameCount());
  // One buffer for each reader: a CodedFrame only points at its bytes, and both frames must be
  // valid at the comparison.
  std::vector<uint8_t> a, b;
  for (uint32_t i = 0; i < fromFile->FrameCount(); ++i) {
    CodedFrame fa, fb;
    ASSERT_EQ(fromFile->ReadFrame(i, a, fa), ERROR_SUCCESS);
    ASSERT_EQ(fromMemory->ReadFrame(i, b, fb), ERROR_SUCCESS);
    // The form with four iterators compares the lengths as well.
    EXPECT_TRUE(std::equal(fa.bytes.begin(), fa.bytes.end(), fb.bytes.begin(), fb.bytes.end()));
  }
}

TEST(ApeFileReader, RefusesWhatIsNotASoundApeFile) {
  TempDir dir;
  const JmacMedia media = MakeJmacMedia(dir, "in", {44100, 2, 16, 2.0}, 2);
  ASSERT_FALSE(media.ape.empty());
  const Bytes good = ReadFileBytes(media.ape);
  // Both helpers patch a copy of the sound file, so a case has exactly one fault. Offsets below 52
  // lie in the descriptor, those from 52 in the header and those from 76 in the seek table.
  auto withField32 = [&](size_t at, uint32_t value) {
    Bytes b = good;
    endian::PutLE32(b.data() + at, value);
    return b;
  };
  auto withField16 = [&](size_t at, uint16_t value) {
    Bytes b = good;
    endian::PutLE16(b.data() + at, value);
    return b;
  };
  const std::string text = "not a Monkey's Audio file at all, just some words\n";
  // The cuts at 40, 60 and 78 end inside descriptor, header and first seek entry. 73729 is one
  // block more than a frame holds, the smallest final frame to be refused.
  struct Case {
    const char* name;
    Bytes bytes;
    int error;
  } cases[] = {
      {"empty", {}, ERROR_INVALID_INPUT_FILE},
      {"text", Bytes(text.begin(), text.end()), ERROR_INVALID_INPUT_FILE},
      {"magic only", Slice(good, 0, 6), ERROR_INVALID_INPUT_FILE},
      {"cut in the descriptor", Slice(good, 0, 40), ERROR_INVALID_INPUT_FILE},
      {"cut in the header", Slice(good, 0, 60), ERROR_INVALID_INPUT_FILE},
      {"cut in the seek table", Slice(good, 0, 78), ERROR_INVALID_INPUT_FILE},
      {"version too old", withField16(4, 3700), ERROR_UNSUPPORTED_FILE_VERSION},
      {"version too new", withField16(4, 4100), ERROR_UNSUPPORTED_FILE_VERSION},
      {"descriptor too short", withField32(8, 20), ERROR_INVALID_INPUT_FILE},
      {"huge frame count", withField32(52 + 12, 0xFFFFFFF0u), ERROR_INVALID_INPUT_FILE},
      {"no channels", withField16(52 + 18, 0), ERROR_INVALID_INPUT_FILE},
      {"odd bit depth", withField16(52 + 16, 12), ERROR_INVALID_INPUT_FILE},
      {"no sample rate", withField32(52 + 20, 0), ERROR_INVALID_INPUT_FILE},
      {"final frame larger than a frame", withField32(52 + 8, 73729), ERROR_INVALID_INPUT_FILE},
      {"huge seek table", withField32(16, 0x7FFFFFF0u), ERROR_INVALID_INPUT_FILE},
      {"seek entry past the data", withField32(76 + 4, 0x7FFFFFF0u), ERROR_INVALID_INPUT_FILE},
      {"seek entry before the first frame", withField32(76 + 4, 100), ERROR_INVALID_INPUT_FILE},
  };
  for (const Case& c : cases) {
    int error = -1;
    EXPECT_FALSE(OpenBytes(c.bytes, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  int error = -1;
  EXPECT_FALSE(ApeFileReader::Open(dir.File("missing.ape"), error));
  // A file that can't be opened is a read error, kept apart from one with bad contents.
  EXPECT_EQ(error, ERROR_IO_READ);
}

TEST(ApeFileReader, ATruncatedFileOpensAndFailsAtTheFrameItCuts) {
  TempDir dir;
  const JmacMedia media = MakeJmacMedia(dir, "in", {44100, 2, 16, 2.0}, 2);
  ASSERT_FALSE(media.ape.empty());
  const Bytes good = ReadFileBytes(media.ape);
  int error = -1;
  auto whole = OpenBytes(good, error);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->FrameCount(), 2u);
  // Ends 10 bytes into the second frame. Headers, seek table and first frame are whole, so Open
  // and ReadFrame(0) succeed although hardly anything is left to look ahead into.
  const Bytes cut = Slice(good, 0, whole->Frames()[1].position + 10);
  auto reader = OpenBytes(cut, error);
  ASSERT_TRUE(reader) << error;
  std::vector<uint8_t> buffer;
  CodedFrame frame;
  EXPECT_EQ(reader->ReadFrame(0, buffer, frame), ERROR_SUCCESS);
  EXPECT_EQ(reader->ReadFrame(1, buffer, frame), ERROR_IO_READ);
}

} // namespace
} // namespace trackfuse::ape
