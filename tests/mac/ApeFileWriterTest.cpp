// The file layer's writing side: jmac's files taken apart by the reader
// and put back by the writer (a seek table larger than needed, the MD5 of
// our own) still decode and verify in jmac and ffmpeg; the file is whole
// after every frame, a write that fails leaves the frames before it, and
// nothing the writer did not create is removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFileReader.h"
#include "platform/mac/file/ApeFileWriter.h"
#include "platform/mac/file/ApeFormat.h"
#include "platform/mac/file/Md5.h"
#include "tests/mac/ApeTestMedia.h"
#include "tests/support/ApeFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::ape {
namespace {

using namespace trackfuse::test;
using namespace trackfuse::ape::test;

// Coded frames go from a reader to a writer without being decoded, so the PCM expected of the new
// file is known from the WAV. A writer is created from a setup like the reader's stream, given the
// frames in order and then finished; after a failed write it keeps the fault and refuses later
// calls. The tests provoke failures with a limit on the file size and judge the outcome by reading
// the file back. Others watch the seek table grow from the expected number of entries to the full
// one, and Md5 is held against md5sum.
ApeWriterSetup SetupLike(const ApeStreamInfo& info, uint32_t nSeekEntries) {
  ApeWriterSetup setup;
  setup.params = info.Params();
  setup.sampleRate = info.sampleRate;
  setup.blocksPerFrame = info.blocksPerFrame;
  setup.seekTableEntries = nSeekEntries;
  return setup;
}

// Returns null on failure, having recorded the fault. ASSERT can't be used in a function that
// returns a value, so the callers must assert the pointer themselves.
std::unique_ptr<ApeFileWriter> CreateWriter(const std::string& sPath, const ApeWriterSetup& setup) {
  ApeWriteFault fault;
  std::unique_ptr<ApeFileWriter> writer = ApeFileWriter::Create(sPath, setup, fault);
  EXPECT_TRUE(writer) << sPath << ": " << fault.error << ", errno " << fault.iErrno;
  return writer;
}

// Copies frame i of the reader's file through the writer.
int CopyFrame(ApeFileReader& reader, uint32_t i, ApeFileWriter& writer) {
  std::vector<uint8_t> buffer;
  CodedFrame frame;
  if (int rc = reader.ReadFrame(i, buffer, frame)) return rc;
  // Leaves off the lookahead that ReadFrame adds behind the frame. Written along, it would put the
  // start of the next frame into the file twice.
  const size_t cbFrame = static_cast<size_t>(reader.Frames()[i].bytes);
  return writer.WriteFrame(frame.bytes.first(cbFrame), frame.blocks);
}

// Every frame of the reader's file, copied through the writer.
int Rewrap(ApeFileReader& reader, ApeFileWriter& writer) {
  for (uint32_t i = 0; i < reader.FrameCount(); ++i)
    if (int rc = CopyFrame(reader, i, writer)) return rc;
  // Reached only when all frames were copied; an error on the way returns before the file is
  // finished.
  return writer.Finish({}, 0);
}

// jmac's file of a music-like WAV, open in the reader, with at least
// nMinFrames frames; reader is null (and the test failed) otherwise.
struct JmacSource {
  JmacMedia media;
  std::unique_ptr<ApeFileReader> reader;
};

JmacSource OpenJmacSource(const TempDir& dir, const PcmShape& shape, uint32_t nMinFrames) {
  JmacSource source{MakeJmacMedia(dir, "in", shape, 2), nullptr};
  if (source.media.ape.empty()) return source;
  int error = -1;
  source.reader = ApeFileReader::Open(source.media.ape, error);
  if (!source.reader) {
    ADD_FAILURE() << source.media.ape << ": " << error;
  } else if (source.reader->FrameCount() < nMinFrames) {
    ADD_FAILURE() << source.media.ape << " has " << source.reader->FrameCount() << " frames";
    // Callers look only at the pointer, so a file with too few frames is reported here and then
    // dropped like one that didn't open.
    source.reader.reset();
  }
  return source;
}

class ApeFileWriterRewrap : public ::testing::TestWithParam<PcmShape> {};

TEST_P(ApeFileWriterRewrap, JmacAndFfmpegDecodeTheRewrappedFileAsTheOriginal) {
  const PcmShape& shape = GetParam();
  TempDir dir;
  // Two frames at least: frame edges are what this is about.
  const auto [media, reader] = OpenJmacSource(dir, shape, 2);
  ASSERT_TRUE(reader);
  int error = -1;

  // Room for many more frames than there are, as for a stream of unknown length.
  const std::string out = dir.File("out.ape");
  auto writer = CreateWriter(out, SetupLike(reader->Info(), reader->FrameCount() + 500));
  ASSERT_TRUE(writer);
  ASSERT_EQ(Rewrap(*reader, *writer), ERROR_SUCCESS);
  // Destroys the writer, so the decoders below see the file as it is left behind.
  writer.reset();

  const Bytes pcm = WavDataChunk(media.wav);
  EXPECT_EQ(JmacDecodedPcm(dir, out), pcm);
  EXPECT_TRUE(JmacVerify(out));
  EXPECT_EQ(FfmpegDecode(out, FfmpegPcmFormat(shape.bits)), pcm);

  auto reread = ApeFileReader::Open(out, error);
  ASSERT_TRUE(reread) << error;
  EXPECT_EQ(reread->Info().TotalBlocks(), reader->Info().TotalBlocks());
  // No WAV header is stored, in contrast to the 44 bytes in jmac's own file; the flag has the
  // decoder make one, hence the length of 0.
  EXPECT_EQ(reread->Info().formatFlags, format::kFlagCreateWavHeader);
  EXPECT_EQ(reread->Info().wavHeaderBytes, 0u);
}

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
  auto writer = CreateWriter(out, SetupLike(reader->Info(), 40));
  ASSERT_TRUE(writer);
  ASSERT_EQ(Rewrap(*reader, *writer), ERROR_SUCCESS);
  Bytes bytes = ReadFileBytes(out);
  // Flips a single bit. The headers and the 40 entries take only 76 + 160 = 236 bytes, so the
  // middle of the file is frame data.
  bytes[bytes.size() / 2] ^= 0x10;
  WriteFileBytes(out, bytes);
  EXPECT_FALSE(JmacVerify(out));
}

TEST(ApeFileWriter, TheFileIsWholeAfterEveryFrameEvenWithPartOfTheNextBehind) {
  TempDir dir;
  const auto [media, reader] = OpenJmacSource(dir, {44100, 2, 16, 5.0}, 3);
  ASSERT_TRUE(reader);
  const Bytes pcm = WavDataChunk(media.wav);
  const std::string out = dir.File("out.ape");
  auto writer = CreateWriter(out, SetupLike(reader->Info(), 100));
  ASSERT_TRUE(writer);
  // A run killed now: after the second frame, and before any.
  std::vector<Bytes> copies{ReadFileBytes(out)};
  for (uint32_t i = 0; i < 2; ++i)
    ASSERT_EQ(CopyFrame(*reader, i, *writer), ERROR_SUCCESS);
  copies.push_back(ReadFileBytes(out));
  for (uint32_t i = 2; i < reader->FrameCount(); ++i)
    ASSERT_EQ(CopyFrame(*reader, i, *writer), ERROR_SUCCESS);
  ASSERT_EQ(writer->Finish({}, 0), ERROR_SUCCESS);
  const Bytes finished = ReadFileBytes(out);

  // 76 bytes of descriptor and header, then 100 entries of 4 bytes. The table has its full size
  // from the start, so frames can be added without moving anything.
  EXPECT_EQ(copies[0].size(), 76u + 400u) << "the headers of no frames";
  // Offset 64 is 52 + 12, the low byte of the frame count in the header.
  EXPECT_EQ(copies[0][64], 0) << "no frames counted";
  // Killed while it wrote the third frame: part of it follows the two counted.
  const Bytes& killed = copies[1];
  const std::string cut = dir.File("cut.ape");
  // Takes up to 20000 bytes from the finished file, starting where the killed copy ends, as the
  // beginning of the third frame.
  WriteFileBytes(cut, Concat({killed, Slice(finished, killed.size(), 20000)}));
  WriteFileBytes(out, killed);
  for (const std::string& path : {out, cut}) {
    SCOPED_TRACE(path);
    const ApeReadBack back = ReadBackApe(path, dir.File("back"));
    EXPECT_EQ(back.nFrames, 2u);
    // Only the file without the surplus has the size its headers state; the other must still give
    // the same two frames.
    EXPECT_EQ(back.bSizesMatchFile, path == out);
    EXPECT_TRUE(back.pcm == Slice(pcm, 0, 2 * reader->Info().blocksPerFrame * 4));
    EXPECT_TRUE(DecodeWithExports(path).pcm == back.pcm);
  }
}

TEST(ApeFileWriter, AWriteThatFailsLeavesTheFramesBeforeIt) {
  TempDir dir;
  const auto [media, reader] = OpenJmacSource(dir, {44100, 2, 16, 4.0}, 3);
  ASSERT_TRUE(reader);
  const ApeWriterSetup setup = SetupLike(reader->Info(), 10);
  // Room for the headers, the first frame and half of the second.
  const uint64_t cbLimit = 76 + 40 + reader->Frames()[0].bytes + reader->Frames()[1].bytes / 2;
  const Bytes firstFrame = Slice(WavDataChunk(media.wav), 0, reader->Info().blocksPerFrame * 4);
  // Finished, or left unfinished (the writer destroyed, as when a run ends).
  for (const bool bFinish : {true, false}) {
    SCOPED_TRACE(bFinish ? "finished" : "left");
    const std::string out = dir.File(bFinish ? "finished.ape" : "left.ape");
    {
      // Declared before the writer and so destroyed after it: whatever the writer's destructor
      // does to the file still happens under the limit. The reading back comes after both are
      // gone.
      ScopedFileSizeLimit limit(cbLimit);
      auto writer = CreateWriter(out, setup);
      ASSERT_TRUE(writer);
      EXPECT_EQ(CopyFrame(*reader, 0, *writer), ERROR_SUCCESS);
      EXPECT_EQ(CopyFrame(*reader, 1, *writer), ERROR_IO_WRITE);
      // The third frame is refused because the fault is kept. Accepting it would leave a gap where
      // the second should be.
      EXPECT_EQ(CopyFrame(*reader, 2, *writer), ERROR_IO_WRITE) << "stays failed";
      EXPECT_EQ(writer->Fault().error, ERROR_IO_WRITE);
      // EFBIG is the system's answer to a write past the file size limit.
      EXPECT_EQ(writer->Fault().iErrno, EFBIG);
      EXPECT_EQ(writer->FramesWritten(), 1u);
      if (bFinish) {
        // Finish passes on the earlier fault, so a caller that looks only at its result still
        // learns of the lost frames.
        EXPECT_EQ(writer->Finish({}, 0), ERROR_IO_WRITE);
      }
    }
    const ApeReadBack back = ReadBackApe(out, dir.File("back"));
    EXPECT_EQ(back.nFrames, 1u);
    EXPECT_TRUE(back.bSizesMatchFile) << "the part of the second frame is cut off";
    EXPECT_TRUE(back.pcm == firstFrame);
  }
}

TEST(ApeFileWriter, AFileWhoseHeadersCannotBeWrittenIsRemovedOnlyWhenTheWriterMadeIt) {
  TempDir dir;
  // Ten entries make the headers 76 + 40 = 116 bytes, more than the 50 allowed below, so a regular
  // file fails before its first frame.
  const ApeWriterSetup setup{{3990, 2000, 1, 16}, 8000, 16, 10};
  const std::string existing = dir.File("existing.ape"), created = dir.File("created.ape");
  const std::string device = dir.File("full.ape");
  WriteFileBytes(existing, Bytes(1000, 7));
  // An unusual mode that shows at the end whether the file was kept or replaced by a new one.
  ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
  // Character device 1, 7 is Linux's full device, where a write fails with ENOSPC. Making one
  // needs privileges, so without them the case is left out.
  const bool bDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  struct Case {
    const char* what;
    std::string path;
    ApeWriteFault fault;
    // Whether the path must exist afterwards. Of the paths that can be opened, only the new file
    // may be gone.
    bool bLeft;
  } const cases[] = {
      {"a missing folder", dir.File("no/such/out.ape"), {ERROR_INVALID_OUTPUT_FILE, ENOENT}, false},
      {"a folder", dir.Path(), {ERROR_INVALID_OUTPUT_FILE, EISDIR}, true},
      {"a new file", created, {ERROR_IO_WRITE, EFBIG}, false},
      {"a file that was there", existing, {ERROR_IO_WRITE, EFBIG}, true},
      {"a device that is full", device, {ERROR_IO_WRITE, ENOSPC}, bDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.path == device && !bDevice) continue; // mknod needs privileges
    ApeWriteFault fault;
    {
      // Ends before the checks. It binds regular files only, so the device reports ENOSPC and not
      // EFBIG.
      ScopedFileSizeLimit limit(50);
      EXPECT_FALSE(ApeFileWriter::Create(c.path, setup, fault));
    }
    EXPECT_EQ(fault.error, c.fault.error);
    EXPECT_EQ(fault.iErrno, c.fault.iErrno);
    EXPECT_EQ(PathExists(c.path), c.bLeft);
  }
  struct stat st {};
  ASSERT_EQ(::stat(existing.c_str(), &st), 0);
  // The old mode proves that it is still the same file and not one deleted and made again. Its
  // contents are lost even so, because opening it for writing empties it.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_size, 0) << "emptied as it was opened";
  if (bDevice) {
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

// Two entries take two frames, and the third fails like a full disk. The last check is on rounding
// up: 2^32 bytes are 2147483648 blocks of 2 bytes, and divided by 294912 that is 7281.8, so 7282
// entries.
TEST(ApeFileWriter, TheSeekTableRefusesMoreFramesThanItHasRoomFor) {
  TempDir dir;
  ApeWriterSetup setup;
  setup.params = {3990, 2000, 1, 16};
  setup.sampleRate = 8000;
  setup.blocksPerFrame = 16;
  setup.seekTableEntries = 2;
  auto writer = CreateWriter(dir.File("out.ape"), setup);
  ASSERT_TRUE(writer);
  // Arbitrary bytes will do, since the writer stores coded frames without decoding them.
  const uint8_t coded[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(writer->WriteFrame(coded, 16), ERROR_SUCCESS);
  EXPECT_EQ(writer->WriteFrame(coded, 16), ERROR_SUCCESS);
  EXPECT_EQ(writer->WriteFrame(coded, 16), ERROR_IO_WRITE);
  EXPECT_EQ(writer->Fault().iErrno, EFBIG) << "the file can grow no further";
  // 4 GiB of 16-bit mono in frames of 294912 blocks.
  EXPECT_EQ(ApeFileWriter::SeekEntriesFor(uint64_t(1) << 32, 2, 294912), 7282u);
}

// The table sized for fewer frames than come: the frames written so far
// move behind the grown table once, in one piece or in several, and the
// file is whole after every frame before and after.
TEST(ApeFileWriter, AStreamLongerThanExpectedGrowsTheTableOnceAndStaysWhole) {
  TempDir dir;
  const auto [media, reader] = OpenJmacSource(dir, {44100, 2, 16, 50.0}, 7);
  ASSERT_TRUE(reader);
  const Bytes pcm = WavDataChunk(media.wav);
  const uint64_t cbFrame = uint64_t(reader->Info().blocksPerFrame) * 4;
  ASSERT_GT(reader->Frames()[6].position - reader->Frames()[0].position, uint64_t(1) << 20)
      << "six frames move in more than one piece";
  // With 1 expected a single frame has to move, with 6 six of them, which is more than 1 MiB.
  for (const uint32_t nExpected : {1u, 6u}) {
    SCOPED_TRACE(nExpected);
    ApeWriterSetup setup = SetupLike(reader->Info(), 600);
    // Sets the size the table starts with, while the 600 passed above is the size it grows to.
    setup.expectedEntries = nExpected;
    const std::string out = dir.File("out" + std::to_string(nExpected) + ".ape");
    auto writer = CreateWriter(out, setup);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->SeekTableEntries(), nExpected);
    for (uint32_t i = 0; i < reader->FrameCount(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(CopyFrame(*reader, i, *writer), ERROR_SUCCESS);
      // The frame with index nExpected is the first without an entry. Writing it takes the table
      // to 600 at once, and from then on it stays there.
      EXPECT_EQ(writer->SeekTableEntries(), i < nExpected ? nExpected : 600u);
      // Reads back at the two frames around the move: the last that fits the small table and the
      // one that made it grow.
      if (i + 1 == nExpected || i == nExpected) {
        const ApeReadBack back = ReadBackApe(out, dir.File("back"));
        EXPECT_EQ(back.nFrames, i + 1);
        EXPECT_TRUE(back.bSizesMatchFile);
        EXPECT_TRUE(back.pcm == Slice(pcm, 0, (i + 1) * cbFrame));
      }
    }
    ASSERT_EQ(writer->Finish({}, 0), ERROR_SUCCESS);
    const ApeReadBack back = ReadBackApe(out, dir.File("back"));
    EXPECT_TRUE(back.bSizesMatchFile);
    EXPECT_TRUE(back.pcm == pcm);
    EXPECT_EQ(FfmpegDecode(out), pcm);
    int error = -1;
    auto reread = ApeFileReader::Open(out, error);
    ASSERT_TRUE(reread) << error;
    // The table keeps all 600 entries, 2400 bytes, though the stream has only about 30 frames.
    // Readers must go by the frame count and not by the table's size.
    EXPECT_EQ(reread->Info().seekTableBytes, 600u * 4);
  }
}

TEST(ApeFileWriter, ATableThatCannotGrowLeavesTheFramesBeforeIt) {
  TempDir dir;
  const auto [media, reader] = OpenJmacSource(dir, {44100, 2, 16, 8.0}, 2);
  ASSERT_TRUE(reader);
  ApeWriterSetup setup = SetupLike(reader->Info(), 100);
  setup.expectedEntries = 1;
  // Room for the first frame and half of what the larger table needs.
  const uint64_t cbLimit = 76 + 4 + reader->Frames()[0].bytes + 99 * 2;
  const std::string out = dir.File("out.ape");
  {
    ScopedFileSizeLimit limit(cbLimit);
    auto writer = CreateWriter(out, setup);
    ASSERT_TRUE(writer);
    ASSERT_EQ(CopyFrame(*reader, 0, *writer), ERROR_SUCCESS);
    // The second frame needs the larger table, so the failure comes while making room. The first
    // frame must stay readable where it was, with the small table still describing it.
    EXPECT_EQ(CopyFrame(*reader, 1, *writer), ERROR_IO_WRITE);
    EXPECT_EQ(writer->Fault().iErrno, EFBIG);
    EXPECT_EQ(writer->Finish({}, 0), ERROR_IO_WRITE);
  }
  const ApeReadBack back = ReadBackApe(out, dir.File("back"));
  EXPECT_EQ(back.nFrames, 1u);
  EXPECT_TRUE(back.bSizesMatchFile);
  EXPECT_TRUE(back.pcm ==
              Slice(WavDataChunk(media.wav), 0, uint64_t(reader->Info().blocksPerFrame) * 4));
}

TEST(Md5, MatchesMd5sumFedInAnyPieces) {
  TempDir dir;
  // 200003 is 3125 blocks of 64 bytes and 3 bytes over, so Final has a partial block to pad.
  Bytes data(200003);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  WriteFileBytes(dir.File("data"), data);
  // md5sum prints the 32 hex digits first and the file name after them.
  const std::string expected = RunOrFail("md5sum " + Quote(dir.File("data"))).substr(0, 32);
  // MD5 works on blocks of 64 bytes. Pieces of 1 and 63 leave a partial block between calls, 64
  // fits exactly, and 4097 goes one byte past whole blocks.
  for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(4097), data.size()}) {
    Md5 md5;
    for (size_t at = 0; at < data.size(); at += piece)
      md5.Update(std::span<const uint8_t>(data).subspan(at, std::min(piece, data.size() - at)));
    std::string hex;
    for (uint8_t b : md5.Final()) {
      static const char kHex[] = "0123456789abcdef";
      // High half first, as md5sum prints it: 0xA5 becomes "a5".
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
    EXPECT_EQ(hex, expected) << "pieces of " << piece;
  }
}

} // namespace
} // namespace trackfuse::ape
