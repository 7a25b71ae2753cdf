// The file layer's writing side: jmac's files taken apart by the reader
// and put back by the writer (a seek table larger than needed, the MD5 of
// our own) still decode and verify in jmac and ffmpeg; a file that cannot
// be completed is not left behind.
#include <gtest/gtest.h>

#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFileReader.h"
#include "platform/mac/file/ApeFileWriter.h"
#include "platform/mac/file/ApeFormat.h"
#include "platform/mac/file/Md5.h"
#include "tests/mac/ApeTestMedia.h"

namespace trackfuse::ape {
namespace {

using trackfuse::test::Bytes;
using trackfuse::test::FfmpegDecode;
using trackfuse::test::JmacVerify;
using trackfuse::test::PathExists;
using trackfuse::test::Quote;
using trackfuse::test::ReadFileBytes;
using trackfuse::test::RunOrFail;
using trackfuse::test::ScopedFileSizeLimit;
using trackfuse::test::TempDir;
using trackfuse::test::WavDataChunk;
using trackfuse::test::WriteFileBytes;
using namespace trackfuse::ape::test;

// The seek table's size is fixed here, before any frame is written, so nSeekEntries must be at
// least the number of frames to come; WriteFrame fails beyond it.
ApeWriterSetup SetupLike(const ApeStreamInfo& info, uint32_t nSeekEntries) {
  ApeWriterSetup setup;
  setup.params = info.Params();
  setup.sampleRate = info.sampleRate;
  setup.blocksPerFrame = info.blocksPerFrame;
  setup.seekTableEntries = nSeekEntries;
  return setup;
}

// Every frame of the reader's file, copied through the writer.
int Rewrap(ApeFileReader& reader, ApeFileWriter& writer) {
  std::vector<uint8_t> buffer;
  for (uint32_t i = 0; i < reader.FrameCount(); ++i) {
    CodedFrame frame;
    // The first failing code is handed back as it is, and Finish is then not called.
    if (int rc = reader.ReadFrame(i, buffer, frame)) return rc;
    // ReadFrame hands out look-ahead beyond the frame. Cutting to the entry's length keeps the
    // start of the next frame from being written twice.
    const size_t cbFrame = static_cast<size_t>(reader.Frames()[i].bytes);
    if (int rc = writer.WriteFrame(frame.bytes.first(cbFrame), frame.blocks)) return rc;
  }
  return writer.Finish({}, 0);
}

class ApeFileWriterRewrap : public ::testing::TestWithParam<PcmShape> {};

TEST_P(ApeFileWriterRewrap, JmacAndFfmpegDecodeTheRewrappedFileAsTheOriginal) {
  const PcmShape& shape = GetParam();
  TempDir dir;
  const JmacMedia media = MakeJmacMedia(dir, "in", shape, 2);
  ASSERT_FALSE(media.ape.empty());
  int error = -1;
  auto reader = ApeFileReader::Open(media.ape, error);
  ASSERT_TRUE(reader) << error;
  // With one frame there would be no joint between frames to get wrong.
  ASSERT_GE(reader->FrameCount(), 2u) << "frame edges are what this is about";

  // Room for many more frames than there are, as for a stream of unknown length.
  const std::string out = dir.File("out.ape");
  auto writer = ApeFileWriter::Create(out, SetupLike(reader->Info(), reader->FrameCount() + 500));
  ASSERT_TRUE(writer);
  ASSERT_EQ(Rewrap(*reader, *writer), ERROR_SUCCESS);
  // The writer goes before other programs open its file.
  writer.reset();

  const Bytes pcm = WavDataChunk(media.wav);
  // Two independent decoders must return the source PCM, and jmac's verify also checks the MD5 the
  // writer stored.
  EXPECT_EQ(JmacDecodedPcm(dir, out), pcm);
  EXPECT_TRUE(JmacVerify(out));
  EXPECT_EQ(FfmpegDecode(out, FfmpegPcmFormat(shape.bits)), pcm);

  auto reread = ApeFileReader::Open(out, error);
  ASSERT_TRUE(reread) << error;
  // SetupLike passes no total, so this agrees only if the writer adds up the block counts given to
  // WriteFrame.
  EXPECT_EQ(reread->Info().TotalBlocks(), reader->Info().TotalBlocks());
  // No WAV header is stored in the new file, so the flag has to tell decoders to make one.
  EXPECT_EQ(reread->Info().formatFlags, format::kFlagCreateWavHeader);
  EXPECT_EQ(reread->Info().wavHeaderBytes, 0u);
}

// The lengths give two frames each: 12.0 s at 8000 Hz and 3.0 s at 32000 Hz both become 105600
// blocks, above the 73728 of a level 2 frame.
INSTANTIATE_TEST_SUITE_P(Layouts, ApeFileWriterRewrap,
                         ::testing::Values(PcmShape{44100, 2, 16, 2.0}, PcmShape{8000, 1, 8, 12.0},
                                           PcmShape{32000, 2, 24, 3.0}),
                         [](const auto& info) { return NameOf(info.param); });

TEST(ApeFileWriter, AFlippedByteFailsJmacsCheck) {
  TempDir dir;
  const JmacMedia media = MakeJmacMedia(dir, "in", {44100, 1, 16, 2.0}, 1);
  ASSERT_FALSE(media.ape.empty());
  int error = -1;
  auto reader = ApeFileReader::Open(media.ape, error);
  ASSERT_TRUE(reader);
  const std::string out = dir.File("out.ape");
  auto writer = ApeFileWriter::Create(out, SetupLike(reader->Info(), 40));
  ASSERT_EQ(Rewrap(*reader, *writer), ERROR_SUCCESS);
  // The writer still exists here, so Finish itself must have brought the whole file to disk.
  Bytes bytes = ReadFileBytes(out);
  // Flips one bit in the middle of the file, far behind the headers and the 160 bytes of seek
  // table, so coded frame data is hit.
  bytes[bytes.size() / 2] ^= 0x10;
  WriteFileBytes(out, bytes);
  EXPECT_FALSE(JmacVerify(out));
}

TEST(ApeFileWriter, AFileThatCannotBeCompletedIsRemoved) {
  TempDir dir;
  const JmacMedia media = MakeJmacMedia(dir, "in", {44100, 2, 16, 2.0}, 2);
  ASSERT_FALSE(media.ape.empty());
  int error = -1;
  auto reader = ApeFileReader::Open(media.ape, error);
  ASSERT_TRUE(reader);
  const std::string out = dir.File("out.ape");
  {
    // Room for the headers and part of the first frame.
    ScopedFileSizeLimit limit(4096);
    // Declared after the limit and so destroyed before it: removing the file has to work while
    // writing is still restricted.
    auto writer = ApeFileWriter::Create(out, SetupLike(reader->Info(), 10));
    ASSERT_TRUE(writer);
    EXPECT_EQ(Rewrap(*reader, *writer), ERROR_IO_WRITE);
    EXPECT_EQ(writer->Finish({}, 0), ERROR_IO_WRITE) << "stays failed";
  }
  EXPECT_FALSE(PathExists(out));

  auto writer = ApeFileWriter::Create(out, SetupLike(reader->Info(), 10));
  ASSERT_TRUE(writer);
  std::vector<uint8_t> buffer;
  CodedFrame frame;
  ASSERT_EQ(reader->ReadFrame(0, buffer, frame), ERROR_SUCCESS);
  // The look-ahead bytes go in as well, which does not matter for a file about to be dropped.
  EXPECT_EQ(writer->WriteFrame(frame.bytes, frame.blocks), ERROR_SUCCESS);
  // Removes the file at once, while the writer still exists.
  writer->Abandon();
  EXPECT_FALSE(PathExists(out));
  EXPECT_FALSE(ApeFileWriter::Create(dir.File("no/such/folder.ape"), SetupLike(reader->Info(), 1)));
}

// Frames beyond the reserved entries must fail. The sizing check at the end divides 4294967296
// bytes by 2 per block and 294912 per frame, about 7281.8, which rounds up to 7282.
TEST(ApeFileWriter, TheSeekTableRefusesMoreFramesThanItHasRoomFor) {
  TempDir dir;
  ApeWriterSetup setup;
  setup.params = {3990, 2000, 1, 16};
  setup.sampleRate = 8000;
  setup.blocksPerFrame = 16;
  setup.seekTableEntries = 2;
  auto writer = ApeFileWriter::Create(dir.File("out.ape"), setup);
  ASSERT_TRUE(writer);
  // Arbitrary bytes will do, as nothing here decodes them; with 5 of them the second frame starts
  // inside a word.
  const uint8_t coded[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(writer->WriteFrame(coded, 16), ERROR_SUCCESS);
  EXPECT_EQ(writer->WriteFrame(coded, 16), ERROR_SUCCESS);
  EXPECT_EQ(writer->WriteFrame(coded, 16), ERROR_IO_WRITE);
  // 4 GiB of 16-bit mono in frames of 294912 blocks.
  EXPECT_EQ(ApeFileWriter::SeekEntriesFor(uint64_t(1) << 32, 2, 294912), 7282u);
}

TEST(Md5, MatchesMd5sumFedInAnyPieces) {
  TempDir dir;
  // Three bytes more than 3125 blocks of 64, so Final has a partial block to pad.
  Bytes data(200003);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  WriteFileBytes(dir.File("data"), data);
  const std::string expected = RunOrFail("md5sum " + Quote(dir.File("data"))).substr(0, 32);
  // Byte by byte, just under an MD5 block, exactly one, 64 blocks and a byte, and all at once: the
  // carry between calls is met at different fill levels.
  for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(4097), data.size()}) {
    Md5 md5;
    for (size_t at = 0; at < data.size(); at += piece)
      md5.Update(std::span<const uint8_t>(data).subspan(at, std::min(piece, data.size() - at)));
    std::string hex;
    for (uint8_t b : md5.Final()) {
      static const char kHex[] = "0123456789abcdef";
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
    EXPECT_EQ(hex, expected) << "pieces of " << piece;
  }
}

} // namespace
} // namespace trackfuse::ape
