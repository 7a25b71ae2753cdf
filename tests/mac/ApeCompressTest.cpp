// The c_APECompress_* exports end to end: our files decode bit-exactly in
// jmac, ffmpeg and our own decompressor and pass jmac's check; data in any
// amounts makes the same file; refused starts leave nothing behind, and
// abandoned runs and a full disk leave the frames written before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/mac/ApeCompressor.h"
#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFileReader.h"
#include "tests/mac/ApeTestMedia.h"
#include "tests/support/ApeFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::ape {
namespace {

using namespace trackfuse::test;
using namespace trackfuse::ape::test;

// Derives the dependent fields from the shape: 44100 Hz, 2 channels and 16 bits give a block of 2
// * 16 / 8 = 4 bytes and 176400 bytes per second.
WAVEFORMATEX FormatOf(const PcmShape& shape) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = shape.channels;
  wfx.nSamplesPerSec = shape.rate;
  wfx.wBitsPerSample = shape.bits;
  wfx.nBlockAlign = static_cast<uint16_t>(shape.channels * shape.bits / 8);
  wfx.nAvgBytesPerSec = shape.rate * wfx.nBlockAlign;
  return wfx;
}

// Compresses pcm through the exports in pieces of cbPiece bytes, as the
// component calls them; the result of Finish, or the first failure.
int CompressWithExports(const std::string& sApe, const PcmShape& shape, int nLevel,
                        const Bytes& pcm, size_t cbPiece,
                        int nMaxAudioBytes = MAX_AUDIO_BYTES_UNKNOWN) {
  // Starts at a value other than ERROR_SUCCESS, so the check below shows that Create really wrote
  // its result.
  int error = -1;
  APE_COMPRESS_HANDLE h = c_APECompress_Create(&error);
  EXPECT_TRUE(h);
  EXPECT_EQ(error, ERROR_SUCCESS);
  const WAVEFORMATEX wfx = FormatOf(shape);
  int rc = c_APECompress_Start(h, sApe.c_str(), &wfx, nMaxAudioBytes, nLevel, nullptr,
                               CREATE_WAV_HEADER_ON_DECOMPRESSION);
  // The exports are handed a writable copy, so the caller's pcm stays the reference to compare
  // with, whatever happens to the buffer.
  Bytes copy = pcm;
  // The last piece may be shorter: 10 bytes in pieces of 4 go in as 4, 4 and 2. cbPiece must not
  // be 0, or the loop would not advance.
  for (size_t at = 0; rc == ERROR_SUCCESS && at < copy.size(); at += cbPiece)
    rc = c_APECompress_AddData(h, copy.data() + at,
                               static_cast<int>(std::min(cbPiece, copy.size() - at)));
  // Finish is called only after every piece was taken, so it cannot hide an earlier error. The
  // handle is destroyed in either case.
  if (rc == ERROR_SUCCESS) rc = c_APECompress_Finish(h, nullptr, 0, 0);
  c_APECompress_Destroy(h);
  return rc;
}

class ApeCompressRoundTrip : public ::testing::TestWithParam<LevelCase> {};

// Makes a file through the exports and has three decoders give the PCM back, then compares its
// size with jmac's file of the same audio and level.
TEST_P(ApeCompressRoundTrip, JmacFfmpegAndOurDecoderGiveThePcmBack) {
  const LevelCase& c = GetParam();
  TempDir dir;
  const std::string wav = dir.File("in.wav");
  MakeMusicWav(wav, c.shape);
  const Bytes pcm = WavDataChunk(wav);
  const std::string ours = dir.File("ours.ape");
  // The cases count levels from 1 to 5, while the exports take them in thousands, so level 2 is
  // passed as 2000.
  ASSERT_EQ(CompressWithExports(ours, c.shape, c.level * 1000, pcm, 65536), ERROR_SUCCESS);

  EXPECT_TRUE(JmacDecodedPcm(dir, ours) == pcm) << "jmac d";
  EXPECT_TRUE(JmacVerify(ours));
  const ExportDecode decoded = DecodeWithExports(ours);
  EXPECT_EQ(decoded.error, ERROR_SUCCESS);
  EXPECT_TRUE(decoded.pcm == pcm) << "our decoder";

  // ffmpeg is held to what it makes of jmac's own file of the same audio.
  const std::string theirs = dir.File("jmac.ape");
  ASSERT_TRUE(trackfuse::test::JmacCompress(wav, theirs, c.level));
  const std::string sFormat = FfmpegPcmFormat(c.shape.bits);
  // Where ffmpeg does not get the exact PCM from jmac's file either, its output for ours would
  // prove nothing, so the comparison is left out.
  if (FfmpegDecode(theirs, sFormat) == pcm) {
    EXPECT_TRUE(FfmpegDecode(ours, sFormat) == pcm) << "ffmpeg";
  }
  // The coded frames, without the seek table kept for an unknown length.
  int error = -1;
  const uint64_t cbOurs = ApeFileReader::Open(ours, error)->Info().frameDataBytes;
  const uint64_t cbTheirs = ApeFileReader::Open(theirs, error)->Info().frameDataBytes;
  // Allows half a percent and 16 bytes over jmac: if its frames take 100000 bytes, ours may take
  // up to 100516.
  EXPECT_LE(cbOurs, cbTheirs + cbTheirs / 200 + 16) << "jmac: " << cbTheirs;
}

std::vector<LevelCase> EveryLevelAndLayout() {
  // Five levels times four layouts make 20 cases, covering mono and stereo at both 8 and 16 bits.
  std::vector<LevelCase> cases;
  const PcmShape shapes[] = {
      {44100, 2, 16, 2.5}, {22050, 1, 16, 3.0}, {44100, 2, 8, 2.0}, {11025, 1, 8, 2.0}};
  for (int level = 1; level <= 5; ++level)
    for (const PcmShape& shape : shapes)
      cases.push_back({shape, level});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Levels, ApeCompressRoundTrip, ::testing::ValuesIn(EveryLevelAndLayout()),
                         TestNameOf);

// The compressor with frames of a few thousand blocks, so a short input
// has many frame edges; it writes what the exports write otherwise.
class SmallFrameCompressor {
public:
  // With 16-bit stereo a frame is 4096 * 4 = 16384 bytes, so the 16 MiB bound given to Start
  // stands for 1024 frames.
  static constexpr uint32_t kBlocksPerFrame = 4096;
  SmallFrameCompressor(const std::string& sApe, const PcmShape& shape, int nLevel)
      : compressor_(kBlocksPerFrame) {
    // Googletest's ASSERT macros cannot be used in a constructor, so a failed start is reported
    // and the test still goes on to use the compressor.
    const WAVEFORMATEX wfx = FormatOf(shape);
    // A bound on the length, or the seek table for frames this small would
    // take megabytes.
    EXPECT_EQ(compressor_.Start(sApe.c_str(), &wfx, 16 << 20, nLevel, nullptr,
                                CREATE_WAV_HEADER_ON_DECOMPRESSION),
              ERROR_SUCCESS);
  }
  ApeCompressor& operator*() { return compressor_; }
  ApeCompressor* operator->() { return &compressor_; }

private:
  ApeCompressor compressor_;
};

TEST(ApeCompress, ManySmallFramesRoundTripThroughJmacFfmpegAndOurDecoder) {
  TempDir dir;
  const PcmShape shape{44100, 2, 16, 1.0};
  const std::string wav = dir.File("in.wav");
  MakeMusicWav(wav, shape);
  Bytes pcm = WavDataChunk(wav);
  const std::string ours = dir.File("ours.ape");
  {
    // The inner block destroys the compressor before the other decoders open the file.
    SmallFrameCompressor compressor(ours, shape, COMPRESSION_LEVEL_HIGH);
    ASSERT_EQ(compressor->AddData(pcm.data(), static_cast<int>(pcm.size())), ERROR_SUCCESS);
    ASSERT_EQ(compressor->Finish(nullptr, 0, 0), ERROR_SUCCESS);
  }
  EXPECT_TRUE(JmacDecodedPcm(dir, ours) == pcm);
  EXPECT_TRUE(JmacVerify(ours));
  EXPECT_TRUE(FfmpegDecode(ours) == pcm);
  EXPECT_TRUE(DecodeWithExports(ours, 3000).pcm == pcm);
}

// The length given sizes the seek table; a stream longer than that is still
// written whole, its table grown to the most a file can hold.
TEST(ApeCompress, TheSeekTableIsSizedForTheLengthGivenAndGrowsPastIt) {
  TempDir dir;
  const PcmShape shape{44100, 2, 16, 16.0};
  const std::string wav = dir.File("in.wav");
  MakeMusicWav(wav, shape);
  const Bytes pcm = WavDataChunk(wav);
  // 4 GiB over 3641 entries is about 1.18 MB a frame. The 16 s used here are 705600 blocks of 4
  // bytes, about 2.8 MB, so they fill two frames and part of a third.
  const uint32_t nMostFrames = 3641; // 4 GiB of 16-bit stereo
  const struct {
    const char* what;
    int nMaxAudioBytes;
    uint32_t nTableEntries;
  } cases[] = {
      {"the length", static_cast<int>(pcm.size()), 3},
      {"far too short", 1000, nMostFrames},
      {"not known", MAX_AUDIO_BYTES_UNKNOWN, nMostFrames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.File("out.ape");
    ASSERT_EQ(CompressWithExports(out, shape, 2000, pcm, 65536, c.nMaxAudioBytes), ERROR_SUCCESS);
    const ApeReadBack back = ReadBackApe(out, dir.File("back"));
    // The number of frames comes from the audio and is the same in all three cases; what the given
    // length changes is the size of the table.
    EXPECT_EQ(back.nFrames, 3u);
    EXPECT_TRUE(back.bSizesMatchFile);
    EXPECT_TRUE(back.pcm == pcm);
    int error = -1;
    auto reader = ApeFileReader::Open(out, error);
    ASSERT_TRUE(reader) << error;
    // An entry takes 4 bytes, so the table is 12 bytes for 3 entries and 14564 for 3641.
    EXPECT_EQ(reader->Info().seekTableBytes, c.nTableEntries * 4u);
  }
}

TEST(ApeCompress, DataInAnyPiecesOrFilledInPlaceMakesTheSameFile) {
  TempDir dir;
  const PcmShape shape{22050, 2, 16, 1.0};
  const std::string wav = dir.File("in.wav");
  MakeMusicWav(wav, shape);
  Bytes pcm = WavDataChunk(wav);

  // Through the exports: one frame of the default size.
  ASSERT_EQ(CompressWithExports(dir.File("whole.ape"), shape, 2000, pcm, pcm.size()),
            ERROR_SUCCESS);
  // One byte per call cuts every sample and block apart, so the compressor has to carry partial
  // blocks over from call to call.
  ASSERT_EQ(CompressWithExports(dir.File("bytes.ape"), shape, 2000, pcm, 1), ERROR_SUCCESS);
  const Bytes whole = ReadFileBytes(dir.File("whole.ape"));
  EXPECT_TRUE(ReadFileBytes(dir.File("bytes.ape")) == whole);

  // With small frames, pieces that straddle their edges, and the frame
  // buffer filled in place.
  auto small = [&](const std::string& name, auto feed) {
    // The file is read back while the compressor still exists, so the result depends on Finish
    // having written everything, not on the destructor.
    SmallFrameCompressor compressor(dir.File(name), shape, COMPRESSION_LEVEL_NORMAL);
    feed(*compressor);
    EXPECT_EQ(compressor->Finish(nullptr, 0, 0), ERROR_SUCCESS);
    return ReadFileBytes(dir.File(name));
  };
  const Bytes smallWhole = small("small-whole.ape", [&](ApeCompressor& c) {
    EXPECT_EQ(c.AddData(pcm.data(), static_cast<int>(pcm.size())), ERROR_SUCCESS);
  });
  // 4097 is not a multiple of the 4-byte block, so pieces end inside blocks. The fourth ends at
  // byte 16388, 4 bytes past the first frame's edge at 16384.
  EXPECT_TRUE(small("small-4097.ape", [&](ApeCompressor& c) {
                for (size_t at = 0; at < pcm.size(); at += 4097)
                  ASSERT_EQ(c.AddData(pcm.data() + at,
                                      static_cast<int>(std::min<size_t>(4097, pcm.size() - at))),
                            ERROR_SUCCESS);
              }) == smallWhole);
  EXPECT_TRUE(small("small-locked.ape", [&](ApeCompressor& c) {
                size_t at = 0;
                while (at < pcm.size()) {
                  // LockBuffer reports the room it offers, which has to agree with
                  // BufferBytesAvailable.
                  int available = 0;
                  uint8_t* buffer = c.LockBuffer(&available);
                  ASSERT_TRUE(buffer);
                  ASSERT_EQ(available, c.BufferBytesAvailable());
                  // Takes the least of the room offered, 10000 bytes and what is left of the
                  // input, so the copy overruns neither buffer.
                  const int n = static_cast<int>(
                      std::min<size_t>(std::min(available, 10000), pcm.size() - at));
                  std::memcpy(buffer, pcm.data() + at, size_t(n));
                  ASSERT_EQ(c.UnlockBuffer(n, true), ERROR_SUCCESS);
                  at += size_t(n);
                }
              }) == smallWhole);
  EXPECT_TRUE(DecodeWithExports(dir.File("small-locked.ape")).pcm == pcm);
}

TEST(ApeCompress, StartRefusesWhatItCannotWriteAndLeavesNothing) {
  TempDir dir;
  const WAVEFORMATEX good = FormatOf({44100, 2, 16, 1});
  // Changes a copy of the good format, so each case differs from an accepted one just in what its
  // lambda sets.
  auto with = [&](auto change) {
    WAVEFORMATEX wfx = good;
    change(wfx);
    return wfx;
  };
  // The block size is adjusted too (3 * 16 / 8 = 6), which leaves the channel count as the one
  // thing to refuse.
  const WAVEFORMATEX threeChannels = with([](auto& w) {
    w.nChannels = 3;
    w.nBlockAlign = 6;
  });
  const WAVEFORMATEX noChannels = with([](auto& w) {
    w.nChannels = 0;
    w.nBlockAlign = 0;
  });
  const WAVEFORMATEX bits24 = with([](auto& w) {
    w.wBitsPerSample = 24;
    w.nBlockAlign = 6;
  });
  const WAVEFORMATEX bits12 = with([](auto& w) { w.wBitsPerSample = 12; });
  const WAVEFORMATEX floats = with([](auto& w) { w.wFormatTag = WAVE_FORMAT_IEEE_FLOAT; });
  // Two 16-bit channels need a block of 4 bytes, so 3 contradicts the other fields.
  const WAVEFORMATEX badAlign = with([](auto& w) { w.nBlockAlign = 3; });
  const WAVEFORMATEX noRate = with([](auto& w) { w.nSamplesPerSec = 0; });
  const std::string out = dir.File("out.ape");
  const int header = CREATE_WAV_HEADER_ON_DECOMPRESSION;
  const char headerData[44] = {};
  // The cases hold pointers to the formats above, which must outlive the table.
  struct Case {
    const char* name;
    std::string path;
    const WAVEFORMATEX* format;
    int level;
    const void* headerData;
    int headerBytes;
  } const cases[] = {
      {"three channels", out, &threeChannels, 2000, nullptr, header},
      {"no channels", out, &noChannels, 2000, nullptr, header},
      {"24 bits", out, &bits24, 2000, nullptr, header},
      {"12 bits", out, &bits12, 2000, nullptr, header},
      {"float", out, &floats, 2000, nullptr, header},
      {"block align", out, &badAlign, 2000, nullptr, header},
      {"no rate", out, &noRate, 2000, nullptr, header},
      {"no format", out, nullptr, 2000, nullptr, header},
      {"level 0", out, &good, 0, nullptr, header},
      {"level 1500", out, &good, 1500, nullptr, header},
      {"level 6000", out, &good, 6000, nullptr, header},
      {"a WAV header to store", out, &good, 2000, headerData, 44},
      {"missing folder", dir.File("no/such/out.ape"), &good, 2000, nullptr, header},
      {"a folder", dir.Path(), &good, 2000, nullptr, header},
  };
  for (const Case& c : cases) {
    APE_COMPRESS_HANDLE h = c_APECompress_Create(nullptr);
    ASSERT_TRUE(h);
    EXPECT_NE(
        c_APECompress_Start(h, c.path.c_str(), c.format, -1, c.level, c.headerData, c.headerBytes),
        ERROR_SUCCESS)
        << c.name;
    // The format, level and header have to be refused before the output file is created, or an
    // empty file would be left here.
    EXPECT_FALSE(PathExists(out)) << c.name;
    // No data is passed, so the refusal must come from the handle's state and not from the bytes.
    EXPECT_NE(c_APECompress_AddData(h, nullptr, 0), ERROR_SUCCESS) << "not started: " << c.name;
    c_APECompress_Destroy(h);
  }
  // A refused start leaves an existing file as it was.
  WriteFileBytes(out, Bytes(1000, 7));
  // One handle goes through the next three starts: a refused start leaves it usable, and an
  // accepted one bars any further start.
  APE_COMPRESS_HANDLE h = c_APECompress_Create(nullptr);
  EXPECT_NE(c_APECompress_Start(h, out.c_str(), &threeChannels, -1, 2000, nullptr, header),
            ERROR_SUCCESS);
  EXPECT_TRUE(ReadFileBytes(out) == Bytes(1000, 7));
  // An accepted one truncates it.
  ASSERT_EQ(c_APECompress_Start(h, out.c_str(), &good, -1, 2000, nullptr, header), ERROR_SUCCESS);
  // The old 1000 bytes must be gone as soon as Start returns, before any data is added.
  EXPECT_NE(ReadFileBytes(out), Bytes(1000, 7));
  EXPECT_NE(c_APECompress_Start(h, out.c_str(), &good, -1, 2000, nullptr, header), ERROR_SUCCESS)
      << "started twice";
  c_APECompress_Destroy(h);
  EXPECT_EQ(c_APECompress_Start(nullptr, out.c_str(), &good, -1, 2000, nullptr, header),
            ERROR_BAD_PARAMETER);
}

TEST(ApeCompress, AStartTheSystemRefusesLeavesItsReasonInErrno) {
  TempDir dir;
  const WAVEFORMATEX wfx = FormatOf({44100, 2, 16, 1});
  const std::string device = dir.File("full.ape");
  // Makes a node for the Linux device also known as /dev/full, where every write fails with
  // ENOSPC. It can be opened, so Start gets as far as its first write.
  const bool bDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  const struct {
    const char* what;
    std::string path;
    int result, iErrno;
  } cases[] = {
      {"a missing folder", dir.File("no/such/out.ape"), ERROR_INVALID_OUTPUT_FILE, ENOENT},
      {"a device that is full", device, ERROR_IO_WRITE, ENOSPC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.path == device && !bDevice) continue; // mknod needs privileges
    APE_COMPRESS_HANDLE h = c_APECompress_Create(nullptr);
    // Cleared first, so a value left by an earlier call cannot pass for the one Start should
    // leave.
    errno = 0;
    EXPECT_EQ(c_APECompress_Start(h, c.path.c_str(), &wfx, -1, 2000, nullptr, -1), c.result);
    // Checked before the calls below, which could change errno themselves.
    EXPECT_EQ(errno, c.iErrno);
    EXPECT_EQ(c_APECompress_GetFileBytes(h), -1);
    c_APECompress_Destroy(h);
  }
  if (bDevice) {
    // A failed start must not delete an output that was there before it.
    EXPECT_TRUE(PathExists(device));
  }
}

TEST(ApeCompress, KillAndDestroyLeaveTheFramesCodedSoFar) {
  TempDir dir;
  const WAVEFORMATEX wfx = FormatOf({8000, 1, 16, 1});
  // A whole frame, and blocks of the next that are not coded yet.
  const Bytes pcm = NoisePcm16(1, ApeCompressor::kBlocksPerFrame + 5000);
  // The blocks are mono 16-bit, so a frame is twice kBlocksPerFrame in bytes. The 5000 blocks
  // after it are expected to be lost.
  const Bytes frame = Slice(pcm, 0, size_t(ApeCompressor::kBlocksPerFrame) * 2);
  for (bool bKill : {true, false}) {
    SCOPED_TRACE(bKill ? "killed" : "destroyed");
    const std::string out = dir.File("out.ape");
    APE_COMPRESS_HANDLE h = c_APECompress_Create(nullptr);
    ASSERT_EQ(c_APECompress_Start(h, out.c_str(), &wfx, -1, 2000, nullptr, -1), ERROR_SUCCESS);
    Bytes copy = pcm;
    ASSERT_EQ(c_APECompress_AddData(h, copy.data(), static_cast<int>(copy.size())), ERROR_SUCCESS);
    // The size reported while the run is still open must match the file on disk, so the coded
    // frame has already been written out.
    EXPECT_EQ(c_APECompress_GetFileBytes(h), FileSizeOf(out));
    if (bKill) {
      EXPECT_EQ(c_APECompress_Kill(h), ERROR_SUCCESS);
      EXPECT_NE(c_APECompress_Finish(h, nullptr, 0, 0), ERROR_SUCCESS) << "nothing to finish";
    }
    // In the second round this is the call that ends the run, and it must leave the same readable
    // file that Kill does.
    c_APECompress_Destroy(h);
    const ApeReadBack back = ReadBackApe(out, dir.File("back"));
    EXPECT_EQ(back.nFrames, 1u);
    EXPECT_TRUE(back.bSizesMatchFile);
    EXPECT_TRUE(back.pcm == frame);
  }
}

TEST(ApeCompress, FinishingTwiceOrWithAPartOfABlockFails) {
  TempDir dir;
  const PcmShape shape{8000, 2, 16, 1};
  const WAVEFORMATEX wfx = FormatOf(shape);
  // 4000 stereo blocks of 4 bytes make 16000 bytes.
  Bytes pcm = NoisePcm16(2, 4000);
  const std::string out = dir.File("out.ape");
  APE_COMPRESS_HANDLE h = c_APECompress_Create(nullptr);
  ASSERT_EQ(c_APECompress_Start(h, out.c_str(), &wfx, -1, 1000, nullptr, -1), ERROR_SUCCESS);
  ASSERT_EQ(c_APECompress_AddData(h, pcm.data(), static_cast<int>(pcm.size())), ERROR_SUCCESS);
  ASSERT_EQ(c_APECompress_Finish(h, nullptr, 0, 0), ERROR_SUCCESS);
  EXPECT_EQ(c_APECompress_GetFileBytes(h), FileSizeOf(out)) << "of the file finished";
  // Finish ends the run for good: neither a second Finish nor more data is accepted, and the file
  // decoded below must not be changed by the attempts.
  EXPECT_NE(c_APECompress_Finish(h, nullptr, 0, 0), ERROR_SUCCESS);
  EXPECT_NE(c_APECompress_AddData(h, pcm.data(), 4), ERROR_SUCCESS);
  c_APECompress_Destroy(h);
  EXPECT_TRUE(DecodeWithExports(out).pcm == pcm) << "finished files stay";

  // A stream cut inside a block is refused; its whole blocks are kept.
  h = c_APECompress_Create(nullptr);
  ASSERT_EQ(c_APECompress_Start(h, out.c_str(), &wfx, -1, 1000, nullptr, -1), ERROR_SUCCESS);
  // 4003 bytes are 1000 whole blocks and 3 bytes of the next, so 4000 bytes can be decoded
  // afterwards.
  ASSERT_EQ(c_APECompress_AddData(h, pcm.data(), 4003), ERROR_SUCCESS);
  EXPECT_NE(c_APECompress_Finish(h, nullptr, 0, 0), ERROR_SUCCESS);
  c_APECompress_Destroy(h);
  EXPECT_TRUE(DecodeWithExports(out).pcm == Slice(pcm, 0, 4000));
}

TEST(ApeCompress, AFullDiskFailsEveryCallFromThenOnAndLeavesTheFramesWritten) {
  TempDir dir;
  const PcmShape shape{44100, 2, 16, 3};
  // 132300 blocks make 33 frames of up to 4096 blocks. Uncompressed, about six of them would fit
  // under the 100000-byte limit, so the failure comes well before the input ends.
  Bytes pcm = NoisePcm16(2, 44100 * 3);
  const std::string out = dir.File("out.ape");
  {
    // The limit must end with this block, because reading the file back further down writes files
    // of its own.
    ScopedFileSizeLimit limit(100000);
    SmallFrameCompressor compressor(out, shape, COMPRESSION_LEVEL_FAST);
    int firstFailure = ERROR_SUCCESS;
    // Goes on feeding after the failure on purpose, to see that the later calls are refused too.
    for (size_t at = 0; at < pcm.size(); at += 10000) {
      const int rc = compressor->AddData(
          pcm.data() + at, static_cast<int>(std::min<size_t>(10000, pcm.size() - at)));
      // Tested before firstFailure is set, so the call that fails first is not counted as one made
      // after a failure.
      if (firstFailure != ERROR_SUCCESS) {
        EXPECT_NE(rc, ERROR_SUCCESS) << "after a failure";
      }
      if (rc != ERROR_SUCCESS && firstFailure == ERROR_SUCCESS) firstFailure = rc;
    }
    EXPECT_EQ(firstFailure, ERROR_IO_WRITE);
    // EFBIG is what a write past the file size limit gives, and the compressor has to keep it
    // through the later calls.
    EXPECT_EQ(compressor->SystemError(), EFBIG);
    EXPECT_EQ(compressor->BufferBytesAvailable(), 0);
    // Starts at -1 so that the 0 checked below must have been written by LockBuffer.
    int available = -1;
    EXPECT_EQ(compressor->LockBuffer(&available), nullptr);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(compressor->Finish(nullptr, 0, 0), ERROR_IO_WRITE) << "the failure, once more";
    EXPECT_EQ(compressor->FileBytes(), FileSizeOf(out));
    EXPECT_NE(compressor->Kill(), -12345); // Kill after a failure is harmless
  }
  const ApeReadBack back = ReadBackApe(out, dir.File("back"));
  // Needed for the comparison below, which an empty result would pass.
  EXPECT_GT(back.nFrames, 0u);
  EXPECT_TRUE(back.bSizesMatchFile) << "the frame that failed is cut off";
  // How many frames fit depends on how well they compress, so the result is compared with as much
  // of the input as it holds.
  EXPECT_TRUE(back.pcm == Slice(pcm, 0, back.pcm.size()));
  EXPECT_TRUE(DecodeWithExports(out).pcm == back.pcm);
}

TEST(ApeCompress, AnEmptyStreamMakesAFileWithNoBlocks) {
  TempDir dir;
  const WAVEFORMATEX wfx = FormatOf({44100, 2, 16, 0});
  const std::string out = dir.File("empty.ape");
  APE_COMPRESS_HANDLE h = c_APECompress_Create(nullptr);
  // Finish follows Start with no data in between, so the file has to be complete without a single
  // coded frame.
  ASSERT_EQ(c_APECompress_Start(h, out.c_str(), &wfx, -1, 2000, nullptr, -1), ERROR_SUCCESS);
  ASSERT_EQ(c_APECompress_Finish(h, nullptr, 0, 0), ERROR_SUCCESS);
  c_APECompress_Destroy(h);
  const ExportDecode decoded = DecodeWithExports(out);
  EXPECT_EQ(decoded.error, ERROR_SUCCESS);
  EXPECT_TRUE(decoded.pcm.empty());
}

} // namespace
} // namespace trackfuse::ape
