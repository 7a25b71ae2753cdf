// The WMA encoder over the media service's writer: selection, the PCM inputs
// it takes and refuses, runs that fail and the next run, the system's reason
// of a fault, a full disk, a missing service.
#include "Control/encoders/EncWMA.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "Control/stream/cDLL.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Gives each test a fresh encoder with nothing selected and a directory of its own. Members are
// destroyed in reverse order, so enc_ goes before the directory its output lies in.
class EncWMAFile : public ::testing::Test {
protected:
  // A fatal failure here skips the test body, so the tests can use codec 0 without asking whether
  // there is one.
  void SetUp() override { ASSERT_GT(enc_.CodecsCount(), 0); }

  // The first format of codec 0 whose description holds sText.
  int32_t FormatWith(const std::string& sText) const {
    for (int32_t i = 0; i < enc_.CodecFormatCount(0); ++i)
      if (enc_.CodecFormatName(0, i).find(sText) != std::string::npos) return i;
    // ASSERT macros need a void function, so this failure is not fatal: the test goes on with
    // format 0 but is already marked as failed.
    ADD_FAILURE() << "no format with " << sText;
    return 0;
  }

  // Encodes the PCM in blocks of cbBlock; false when a block is refused.
  bool EncodeAll(const Bytes& pcm, int32_t cbBlock) {
    // cbBlock must be above zero or the loop would not advance, so a successful Init has to fill
    // cbBlock_ first. The last block may be short: 88200 bytes in blocks of 8192 make ten full
    // ones and one of 6280.
    for (size_t at = 0; at < pcm.size(); at += static_cast<size_t>(cbBlock)) {
      const auto cb = static_cast<int32_t>(std::min<size_t>(cbBlock, pcm.size() - at));
      if (enc_.Encode(pcm.data() + at, cb) != 0) return false;
    }
    return true;
  }

  TempDir dir_;
  EncWMA enc_;
  int32_t cbBlock_ = 0;
};

TEST_F(EncWMAFile, ListsAreTrimmedTextsAndSelectionRefusesIndicesOutsideThem) {
  for (int32_t c = 0; c < enc_.CodecsCount(); ++c) {
    const std::string name = enc_.codecname(c);
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name.front(), ' ');
    EXPECT_NE(name.back(), ' ');
    ASSERT_GT(enc_.CodecFormatCount(c), 0);
    EXPECT_NE(enc_.CodecFormatName(c, 0).find(" kbps, "), std::string::npos);
  }
  // The count itself is the first index outside the list; it gives an empty text, not an error.
  EXPECT_EQ(enc_.codecname(enc_.CodecsCount()), "");
  EXPECT_EQ(enc_.CodecFormatName(0, enc_.CodecFormatCount(0)), "");
  EXPECT_EQ(enc_.CodecFormatCount(-1), 0);

  // Has to stay ahead of the first SelectFormat: it shows that Init fails while no format is
  // selected.
  EXPECT_EQ(enc_.Init(dir_.File("none.wma"), 44100, 2, 16, cbBlock_), EncWMA::kErrInit);
  // Format 1 and not 0, so that a refused call which fell back to the first format would show in
  // the checks below.
  ASSERT_TRUE(enc_.SelectFormat(0, 1));
  EXPECT_FALSE(enc_.SelectFormat(0, enc_.CodecFormatCount(0)));
  EXPECT_FALSE(enc_.SelectFormat(-1, 0));
  EXPECT_FALSE(enc_.SelectFormat(enc_.CodecsCount(), 0));
  EXPECT_EQ(enc_.SelectedCodec(), 0);
  EXPECT_EQ(enc_.SelectedFormat(), 1);
  EXPECT_FALSE(PathExists(dir_.File("none.wma")));
  EXPECT_EQ(enc_.Extension(), "wma");
}

TEST_F(EncWMAFile, TakesThePcmTheWriterOffersAndStartsCleanAfterAFailedInit) {
  ASSERT_TRUE(enc_.SelectFormat(0, FormatWith("22 kHz, mono")));
  // No writer input at 7 kHz, with nine channels or 24 bits: nothing of the
  // run stays. 37800 Hz is not a listed rate but within the writer's range.
  EXPECT_EQ(enc_.Init(dir_.File("x.wma"), 7000, 2, 16, cbBlock_), EncWMA::kErrInit);
  EXPECT_EQ(enc_.Init(dir_.File("x.wma"), 44100, 9, 16, cbBlock_), EncWMA::kErrInit);
  EXPECT_EQ(enc_.Init(dir_.File("x.wma"), 44100, 2, 24, cbBlock_), EncWMA::kErrInit);
  EXPECT_FALSE(PathExists(dir_.File("x.wma")));

  struct Case {
    uint32_t nRate;
    uint16_t nChannels;
    uint16_t nBits;
  };
  for (const Case c : {Case{22050, 1, 8}, Case{44100, 2, 16}, Case{8000, 2, 16}, Case{96000, 6, 16},
                       Case{37800, 2, 16}}) {
    SCOPED_TRACE(std::to_string(c.nRate) + "/" + std::to_string(c.nChannels) + "/" +
                 std::to_string(c.nBits));
    const std::string wav = dir_.File("in.wav"), out = dir_.File("out.wma");
    SoxTone(wav, c.nRate, c.nChannels, c.nBits, 0.5);
    ASSERT_EQ(enc_.Init(out, static_cast<int32_t>(c.nRate), static_cast<int16_t>(c.nChannels),
                        static_cast<int16_t>(c.nBits), cbBlock_),
              0);
    // Whole sample frames: 8192 bytes up to stereo, 8184 for six channels.
    EXPECT_EQ(cbBlock_,
              EncWMA::kBlockSize / (c.nChannels * c.nBits / 8) * (c.nChannels * c.nBits / 8));
    EXPECT_EQ(enc_.BytesProcessed(), 0);
    EXPECT_TRUE(EncodeAll(WavDataChunk(wav), cbBlock_));
    EXPECT_EQ(enc_.DeInit(), 0);
    const ProbedStream probed = Ffprobe(out);
    EXPECT_EQ(probed.sampleRate, 22050u);
    EXPECT_EQ(probed.channels, 1);
    EXPECT_NEAR(probed.durationSeconds, 0.5, 2 * 2048.0 / 22050);
    EXPECT_GT(enc_.BytesProcessed(), 0);
  }
}

TEST_F(EncWMAFile, ASecondInitKeepsTheRunningWriter) {
  ASSERT_TRUE(enc_.SelectFormat(0, FormatWith("44 kHz, stereo")));
  const std::string first = dir_.File("first.wma"), second = dir_.File("second.wma");
  ASSERT_EQ(enc_.Init(first, 44100, 2, 16, cbBlock_), 0);
  // Cleared so that the check below proves the second Init reported the block size itself.
  cbBlock_ = 0;
  ASSERT_EQ(enc_.Init(second, 44100, 2, 16, cbBlock_), 0);
  EXPECT_EQ(cbBlock_, EncWMA::kBlockSize);
  EXPECT_TRUE(EncodeAll(SinePcm16(44100, 2, 22050), cbBlock_));
  EXPECT_EQ(enc_.DeInit(), 0);
  EXPECT_NEAR(Ffprobe(first).durationSeconds, 0.5, 2 * 2048.0 / 44100);
  EXPECT_FALSE(PathExists(second));
}

TEST_F(EncWMAFile, AFullDiskFailsTheRunOnceWithItsReasonAndTheNextRunWorks) {
  ASSERT_TRUE(enc_.SelectFormat(0, FormatWith("44 kHz, stereo")));
  const std::string out = dir_.File("full.wma");
  {
    ScopedFileSizeLimit limit(20000);
    ASSERT_EQ(enc_.Init(out, 44100, 2, 16, cbBlock_), 0);
    const Bytes pcm = NoisePcm16(2, 44100 * 5);
    int32_t lResult = 0;
    for (size_t at = 0; at < pcm.size() && lResult == 0; at += static_cast<size_t>(cbBlock_))
      lResult = enc_.Encode(pcm.data() + at, cbBlock_);
    EXPECT_EQ(lResult, cEncoderRun::kErrWriteFailed);
    // A failed run takes no more blocks; DeInit finishes the file and
    // answers the same fault.
    EXPECT_EQ(enc_.Encode(pcm.data(), cbBlock_), cEncoderRun::kErrWriteFailed);
    EXPECT_EQ(enc_.DeInit(), cEncoderRun::kErrWriteFailed);
    EXPECT_EQ(enc_.Fault().lCode, cEncoderRun::kErrWriteFailed);
    EXPECT_EQ(enc_.Fault().iErrno, EFBIG);
  }
  // What reached the file plays, and the count says as much.
  EXPECT_GT(Ffprobe(out).durationSeconds, 0.2);
  EXPECT_EQ(enc_.BytesProcessed(), static_cast<double>(FileSizeOf(out)));

  ASSERT_EQ(enc_.Init(out, 44100, 2, 16, cbBlock_), 0);
  EXPECT_EQ(enc_.Fault().lCode, 0);
  EXPECT_TRUE(EncodeAll(SinePcm16(44100, 2, 44100), cbBlock_));
  EXPECT_EQ(enc_.DeInit(), 0);
  EXPECT_NEAR(Ffprobe(out).durationSeconds, 1.0, 2 * 2048.0 / 44100);
  EXPECT_EQ(enc_.BytesProcessed(), static_cast<double>(FileSizeOf(out)));
}

TEST_F(EncWMAFile, ADestinationItCannotMakeGivesInitsCodeWithTheSystemsReason) {
  ASSERT_TRUE(enc_.SelectFormat(0, FormatWith("44 kHz, stereo")));
  mkdir(dir_.File("folder").c_str(), 0755);
  struct Case {
    std::string path;
    int iErrno;
  };
  // /sys refuses even root.
  for (const Case& c : {Case{dir_.File("missing/out.wma"), ENOENT}, Case{"/sys/out.wma", EACCES},
                        Case{dir_.File("folder"), EISDIR}}) {
    EXPECT_EQ(enc_.Init(c.path, 44100, 2, 16, cbBlock_), EncWMA::kErrInit) << c.path;
    EXPECT_EQ(enc_.Fault().lCode, EncWMA::kErrInit);
    EXPECT_EQ(enc_.Fault().iErrno, c.iErrno) << c.path;
  }
  {
    // A disk too full for the header: the file the run created goes again.
    ScopedFileSizeLimit limit(100);
    EXPECT_EQ(enc_.Init(dir_.File("x.wma"), 44100, 2, 16, cbBlock_), EncWMA::kErrInit);
  }
  EXPECT_EQ(enc_.Fault().iErrno, EFBIG);
  EXPECT_FALSE(PathExists(dir_.File("x.wma")));
  EXPECT_EQ(enc_.DeInit(), 0);
}

TEST_F(EncWMAFile, EncodeBeforeInitAndAfterDeInitGivesTwo) {
  const Bytes pcm = SinePcm16(44100, 2, 2048);
  EXPECT_EQ(enc_.Encode(pcm.data(), 8192), cEncoderRun::kErrNotStarted);
  ASSERT_TRUE(enc_.SelectFormat(0, FormatWith("44 kHz, stereo")));
  ASSERT_EQ(enc_.Init(dir_.File("x.wma"), 44100, 2, 16, cbBlock_), 0);
  EXPECT_EQ(enc_.Encode(pcm.data(), 8192), 0);
  EXPECT_EQ(enc_.DeInit(), 0);
  EXPECT_EQ(enc_.Encode(pcm.data(), 8192), cEncoderRun::kErrNotStarted);
}

// The writer's range, named in the refusal; Init refuses the same input
// and leaves the destination as it was.
TEST_F(EncWMAFile, RefusesInputOutsideTheWritersRangeAndTouchesNothing) {
  ASSERT_TRUE(enc_.SelectFormat(0, FormatWith("44 kHz, stereo")));
  struct Case {
    EncoderInput input;
    std::string sRefusal;
  };
  const Case cases[] = {
      {{4000, 2, 16}, "wma takes 8000 to 192000 Hz; the first input has 4000 Hz"},
      {{192001, 2, 16}, "wma takes 8000 to 192000 Hz; the first input has 192001 Hz"},
      {{44100, 9, 16}, "wma takes 1 to 8 channels; the first input has 9"},
      {{44100, 2, 24}, "wma takes 8 or 16-bit samples; the first input has 24 bits"},
      {{8000, 1, 8}, ""},
      {{192000, 8, 16}, ""},
  };
  const std::string out = dir_.File("kept.wma");
  const Bytes before(1000, 'k');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sRefusal);
    EXPECT_EQ(enc_.Refusal(c.input), c.sRefusal);
    if (c.sRefusal.empty()) continue;
    WriteFileBytes(out, before);
    EXPECT_EQ(
        enc_.Init(out, c.input.lSampleRate, c.input.nChannels, c.input.nBitsPerSample, cbBlock_),
        EncWMA::kErrInit);
    EXPECT_EQ(ReadFileBytes(out), before);
  }
  EXPECT_GT(enc_.MostMilliseconds({44100, 2, 16}), int64_t{49} * 24 * 3600 * 1000);
}

TEST(EncWMA, WithoutTheMediaServiceTheListsAreEmptyAndInitFails) {
  // Declared before enc, so the redirect is in force for the encoder's whole life, its destructor
  // included.
  cDLL::ScopedRedirect missing("wmvcore.dll", {"libtrackfuse-no-such-library.so"});
  EncWMA enc;
  EXPECT_EQ(enc.CodecsCount(), 0);
  EXPECT_EQ(enc.codecname(0), "");
  EXPECT_EQ(enc.CodecFormatCount(0), 0);
  EXPECT_FALSE(enc.SelectFormat(0, 0));
  TempDir dir;
  int32_t cbBlock = 0;
  EXPECT_EQ(enc.Init(dir.File("x.wma"), 44100, 2, 16, cbBlock), EncWMA::kErrInit);
  EXPECT_EQ(enc.DeInit(), 0);
}

} // namespace
} // namespace trackfuse::test
