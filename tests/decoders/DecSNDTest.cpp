// The sound-file decoder's own arithmetic and result codes, over files made
// by sox.
#include "Control/decoders/DecSND.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include "Control/decoders/DecOGG.h"
#include "tests/decoders/DecoderTestSupport.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// Makes its input files in a folder of its own. dec_ is declared after dir_ and so is destroyed
// before it, closing its file before the folder goes.
class DecSNDFile : public ::testing::Test {
protected:
  std::string Tone(const std::string& name, uint32_t nRate, uint16_t nChannels, uint16_t nBits,
                   double seconds) {
    const std::string sPath = dir_.File(name);
    SoxTone(sPath, nRate, nChannels, nBits, seconds);
    return sPath;
  }
  TempDir dir_;
  DecSND dec_;
};

TEST_F(DecSNDFile, TwentyFourBitStereoAiffIsDeliveredWholeAndCountsItsOwnWidth) {
  ASSERT_EQ(dec_.OpenSource(Tone("in.aiff", 44100, 2, 24, 0.2)), STRM_OK);
  // 44100 frames * 2 channels * 24 bits = 2116800, so the 24-bit width is kept and not reduced to
  // 16.
  EXPECT_EQ(dec_.Bitrate(), 2116800);
  EXPECT_EQ(dec_.BitsPerSample(), 24);
  const WAVEFORMATEX& wfx = *dec_.WFXPointer();
  EXPECT_EQ(wfx.wBitsPerSample, 24);
  // Two packed samples of three bytes each, and 44100 * 6 = 264600 bytes per second.
  EXPECT_EQ(wfx.nBlockAlign, 6);
  EXPECT_EQ(uint32_t{wfx.nAvgBytesPerSec}, 264600u); // a copy: the record is packed
  EXPECT_EQ(dec_.Duration(), 200);
  EXPECT_EQ(dec_.Tags().TagCount(), 0);
  EXPECT_EQ(dec_.DisplayName(), "Sndfile Audio");
  EXPECT_EQ(dec_.Extensions(),
            (std::vector<std::string>{"au", "snd", "aiff", "aifc", "aif", "voc", "vox", "flac"}));
}

TEST_F(DecSNDFile, ReadsWholeItemsAndAShortReadIsTheEndWithItsBytes) {
  // 3048 items: 2048 for the first read, 1000 left for the second.
  ASSERT_EQ(dec_.OpenSource(Tone("in.aiff", 30480, 1, 16, 0.1)), STRM_OK);
  const Bytes oracle = FfmpegDecode(dir_.File("in.aiff"));
  ASSERT_EQ(oracle.size(), 6096u);
  Bytes buf(4097);
  int32_t cbRead = -1;
  // The odd byte of the request is left unused: 4097 bytes hold 2048 items of two bytes.
  EXPECT_EQ(dec_.Read(buf.data(), 4097, cbRead), STRM_OK);
  EXPECT_EQ(cbRead, 4096);
  EXPECT_FALSE(dec_.EndOfStream());
  // A short read returns its bytes together with STRM_END, so a caller has to take cbRead bytes
  // before it acts on the result.
  EXPECT_EQ(dec_.Read(buf.data() + 0, 4097, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 2000);
  EXPECT_EQ(Slice(buf, 0, 2000), Slice(oracle, 4096, 2000));
  EXPECT_TRUE(dec_.EndOfStream());
  EXPECT_EQ(dec_.Read(buf.data(), 4097, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
  // 3048 items at 30480 Hz are exactly 100 ms; the empty read did not move the time.
  EXPECT_EQ(dec_.Position(), 100);
}

// The library reads whole frames only (and VOX whole sample pairs); requests
// that end inside one still get every byte, once, in order.
TEST_F(DecSNDFile, RequestsEndingInsideAFrameLoseNothing) {
  const std::string sStereo = Tone("in.aiff", 8000, 2, 16, 0.1);
  const std::string sVox = dir_.File("in.vox");
  // A VOX file has no header to give its rate or channels, so the reference decode below names
  // them itself.
  RunTool("sox {in} {out}", Tone("mono.wav", 8000, 1, 16, 0.1), sVox);
  for (const auto& [sPath, oracle] : {std::pair{sStereo, FfmpegDecode(sStereo)},
                                      std::pair{sVox, SoxDecode16(sVox, "-r 8000 -c 1")}})
    for (int32_t cbPiece : {2, 6, 4098, 4094}) {
      // A stereo frame and a VOX sample pair are both four bytes, and each of these sizes leaves
      // two over: 6 is one and a half frames, 4098 is 1024 and a half. The decoder has to keep the
      // other half for the next read.
      SCOPED_TRACE(sPath + " in pieces of " + std::to_string(cbPiece));
      ASSERT_EQ(dec_.OpenSource(sPath), STRM_OK);
      EXPECT_EQ(ReadToEnd(dec_, cbPiece), oracle);
      EXPECT_TRUE(dec_.EndOfStream());
    }
}

TEST_F(DecSNDFile, SeeksInSecondsAndPercentAndRefusesTargetsOutside) {
  const std::string sPath = dir_.File("in.flac");
  SoxTone(sPath, 44100, 1, 16, 11);
  const Bytes oracle = FfmpegDecode(sPath);
  ASSERT_EQ(dec_.OpenSource(sPath), STRM_OK);
  EXPECT_EQ(dec_.Duration(), 11000);

  ASSERT_EQ(dec_.SeekTo(10, SEEK_SECONDS), STRM_OK);
  EXPECT_EQ(dec_.Position(), 10000);
  Bytes buf(200);
  int32_t cbRead = 0;
  ASSERT_EQ(dec_.Read(buf.data(), 200, cbRead), STRM_OK);
  EXPECT_EQ(buf, Slice(oracle, 441000 * 2, 200)); // frame 441000

  // 0 is a valid value in both real modes, so the last pair can be refused only for its mode 7.
  for (auto [value, mode] : {std::pair<int32_t, int32_t>{-1, SEEK_SECONDS},
                             {12, SEEK_SECONDS},
                             {-1, SEEK_PERCENT},
                             {101, SEEK_PERCENT},
                             {0, 7}}) {
    EXPECT_EQ(dec_.SeekTo(value, mode), DECSND_OUT_OF_RANGE) << value << " in mode " << mode;
    // 10000 ms plus the 100 frames read above, 2.27 ms; a refused seek leaves the position where
    // it was.
    EXPECT_EQ(dec_.Position(), 10002);
  }
  ASSERT_EQ(dec_.SeekTo(11, SEEK_SECONDS), STRM_OK); // Duration / 1000 exactly
  // Reaching the end by a seek sets the flag at once, without a read.
  EXPECT_TRUE(dec_.EndOfStream());
  ASSERT_EQ(dec_.SeekTo(50, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(dec_.Position(), 5500);
  ASSERT_EQ(dec_.SeekTo(100, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(dec_.Read(buf.data(), 200, cbRead), STRM_END);
  EXPECT_EQ(cbRead, 0);
  ASSERT_EQ(dec_.SeekTo(0, SEEK_PERCENT), STRM_OK);
  // Seeking back clears the end flag, so the file can be played again.
  EXPECT_FALSE(dec_.EndOfStream());
  EXPECT_EQ(dec_.Position(), 0);
}

// Sizes are 64-bit inside: five billion frames (a sparse file) keep their
// count, and so do positions past 2^32 frames.
TEST_F(DecSNDFile, FramesBeyondThirtyTwoBitsKeepTheirCount) {
  const std::string sPath = dir_.File("long.au");
  // Sun audio: unknown data size, 8-bit u-law, 8000 Hz, mono.
  WriteFileBytes(sPath, {'.', 's', 'n', 'd', 0, 0, 0,    24,   0xFF, 0xFF, 0xFF, 0xFF,
                         0,   0,   0,   1,   0, 0, 0x1F, 0x40, 0,    0,    0,    1});
  // Growing the file by truncate stores no data. One byte is one frame here, so 5'000'000'000
  // frames / 8000 = 625000 s.
  ASSERT_EQ(::truncate(sPath.c_str(), 24 + 5'000'000'000LL), 0);
  ASSERT_EQ(dec_.OpenSource(sPath), STRM_OK);
  EXPECT_EQ(dec_.Duration(), 625'000'000);
  EXPECT_EQ(dec_.Bitrate(), 64000);
  // 600000 s * 8000 = 4.8 billion frames, beyond 2^32 = 4.29 billion; a 32-bit frame count would
  // wrap. The 90 % seek below, to 4.5 billion, is past it too.
  ASSERT_EQ(dec_.SeekTo(600'000, SEEK_SECONDS), STRM_OK);
  EXPECT_EQ(dec_.Position(), 600'000'000);
  EXPECT_FALSE(dec_.EndOfStream());
  ASSERT_EQ(dec_.SeekTo(90, SEEK_PERCENT), STRM_OK);
  EXPECT_EQ(dec_.Position(), 562'500'000);
}

TEST_F(DecSNDFile, WithoutAnOpenFileOperationsFailAndClosingTwiceSaysSo) {
  Bytes buf(16);
  int32_t cbRead = -1;
  // Even a failed read sets the count to 0, so a caller that adds it up adds nothing.
  EXPECT_EQ(dec_.Read(buf.data(), 16, cbRead), DECSND_FAILED);
  EXPECT_EQ(cbRead, 0);
  EXPECT_EQ(dec_.SeekTo(0, SEEK_SECONDS), DECSND_FAILED);
  // Closing with no file open is an error here, unlike in DecOGG and DecWAV, whose tests expect
  // STRM_OK.
  EXPECT_EQ(dec_.CloseSource(), DECSND_FAILED);
  EXPECT_TRUE(dec_.EndOfStream());

  const int nDescriptors = OpenDescriptorCount();
  WriteFileBytes(dir_.File("noise.aiff"), Bytes(5000, 0x5A));
  EXPECT_EQ(dec_.OpenSource(dir_.File("noise.aiff")), DECSND_FAILED);
  // Not taken for headerless u-law, as the library would by the name.
  WriteFileBytes(dir_.File("noise.au"), Bytes(5000, 0x5A));
  EXPECT_EQ(dec_.OpenSource(dir_.File("noise.au")), DECSND_FAILED);
  WriteFileBytes(dir_.File("noise.snd"), Bytes(5000, 0x5A));
  EXPECT_EQ(dec_.OpenSource(dir_.File("noise.snd")), DECSND_FAILED);
  EXPECT_EQ(dec_.OpenSource(dir_.File("missing.aiff")), DECSND_FAILED);
  EXPECT_EQ(dec_.OpenSource(dir_.Path()), DECSND_FAILED);
  // None of the refused opens, the folder included, may keep a descriptor.
  EXPECT_EQ(OpenDescriptorCount(), nDescriptors);

  ASSERT_EQ(dec_.OpenSource(Tone("in.au", 8000, 1, 16, 0.1)), STRM_OK);
  EXPECT_EQ(dec_.CloseSource(), STRM_OK);
  EXPECT_EQ(dec_.CloseSource(), DECSND_FAILED);
  // After closing, the format record can still be read but is cleared.
  EXPECT_EQ(uint32_t{dec_.WFXPointer()->nSamplesPerSec}, 0u);
  EXPECT_EQ(OpenDescriptorCount(), nDescriptors);
}

TEST(DecSND, WithoutLibsndfileEveryOperationSaysSoAndOtherDecodersWork) {
  TempDir dir;
  SoxTone(dir.File("in.aiff"), 8000, 1, 16, 0.1);
  RunTool("oggenc -Q {in} -o {out}", dir.File("in.aiff"), dir.File("in.ogg"));
  // Declared outside the block, so the same object lives through the missing library and its
  // return: a failed load must not be remembered.
  DecSND dec;
  {
    cDLL::ScopedRedirect redirect("libsndfile.dll", {"libno-such.so"});
    EXPECT_EQ(dec.OpenSource(dir.File("in.aiff")), DECSND_NO_LIBRARY);
    Bytes buf(16);
    int32_t cbRead = -1;
    // The missing library is reported ahead of the missing open file, which would give
    // DECSND_FAILED.
    EXPECT_EQ(dec.Read(buf.data(), 16, cbRead), DECSND_NO_LIBRARY);
    EXPECT_EQ(cbRead, 0);
    EXPECT_EQ(dec.SeekTo(0, SEEK_SECONDS), DECSND_NO_LIBRARY);
    EXPECT_EQ(dec.CloseSource(), DECSND_NO_LIBRARY);
    // Redirecting one library leaves the decoders that load others working.
    DecOGG ogg;
    EXPECT_EQ(ogg.OpenSource(dir.File("in.ogg")), STRM_OK);
  }
  // Installed again, the library is found by the next call.
  EXPECT_EQ(dec.OpenSource(dir.File("in.aiff")), STRM_OK);
}

} // namespace
} // namespace trackfuse::test
