/*
 * Checks the FLAC encoder at its edges: which compression levels and inputs it takes, and what it
 * leaves behind when a start fails. No test here gets past Init, so no audio is encoded. A missing
 * or wrong library is simulated by redirecting the name the encoder loads, and the destination is
 * looked at after the failed start.
 */
#include "Control/encoders/EncFLAC.h"

#include <gtest/gtest.h>

#include "Control/stream/cDLL.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

TEST(EncFLAC, LevelsOutOfRangeKeepTheLevelAndRefusalsNameTheLimit) {
  EncFLAC enc;
  EXPECT_EQ(enc.CompressionLevel(), 5);
  // Ignored, not clamped: 9 would otherwise leave 8 behind, and -1 would leave 0.
  for (int32_t lLevel : {-1, 9, 1000})
    enc.CompressionLevel(lLevel);
  EXPECT_EQ(enc.CompressionLevel(), 5);
  enc.CompressionLevel(0);
  EXPECT_EQ(enc.CompressionLevel(), 0);
  EXPECT_EQ(enc.Extension(), "flac");

  const struct {
    EncoderInput input;
    std::string sRefusal;
  } cases[] = {
      {{1, 1, 8}, ""},
      {{655350, 8, 24}, ""},
      {{44100, 9, 16}, "flac takes 1 to 8 channels; the first input has 9"},
      {{655351, 2, 16}, "flac takes 1 to 655350 Hz; the first input has 655351 Hz"},
      {{44100, 2, 32}, "flac takes 8, 16 or 24-bit samples; the first input has 32 bits"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(enc.Refusal(c.input), c.sRefusal) << c.input.lSampleRate << " Hz";
  // STREAMINFO counts 2^36 samples: about 18 days at 44.1 kHz.
  EXPECT_EQ(enc.MostMilliseconds({44100, 2, 16}), 1558264778);
}

TEST(EncFLAC, WithoutTheLibraryOrItsExportsNothingIsMade) {
  TempDir dir;
  const std::string out = dir.File("out.flac");
  {
    cDLL::ScopedRedirect missing("libFLAC.dll", {"libtrackfuse-no-such-library.so"});
    EncFLAC enc;
    int32_t cb = -1;
    // A library that cannot be loaded is a returned code and leaves cb untouched; one that lacks
    // the exports, below, is an exception.
    EXPECT_EQ(enc.Init(out, 44100, 2, 16, cb), EncFLAC::kErrInit);
    EXPECT_EQ(cb, -1);
    const Bytes pcm(400, 0);
    EXPECT_EQ(enc.Encode(pcm.data(), 400), EncFLAC::kErrNotStarted);
    EXPECT_EQ(enc.DeInit(), 0);
  }
  EXPECT_FALSE(PathExists(out));
  {
    // A library that loads but is not libFLAC.
    cDLL::ScopedRedirect foreign("libFLAC.dll", {"libogg.so.0"});
    EncFLAC enc;
    int32_t cb = -1;
    try {
      enc.Init(out, 44100, 2, 16, cb);
      ADD_FAILURE() << "started without the exports";
    } catch (const ComponentError& e) {
      EXPECT_EQ(e.Number(), 1);
      EXPECT_STREQ(e.what(), "Export missing!");
    }
    EXPECT_EQ(enc.DeInit(), 0);
  }
  EXPECT_FALSE(PathExists(out));
}

TEST(EncFLAC, ARefusedInputLeavesAnExistingDestinationAlone) {
  TempDir dir;
  const std::string out = dir.File("out.flac");
  const Bytes before = {'k', 'e', 'e', 'p'};
  WriteFileBytes(out, before);
  EncFLAC enc;
  int32_t cb = 0;
  // Both inputs are turned down before the destination is opened, as opening it for writing would
  // empty it.
  EXPECT_EQ(enc.Init(out, 44100, 9, 16, cb), EncFLAC::kErrInit);
  EXPECT_EQ(enc.Init(out, 700000, 2, 16, cb), EncFLAC::kErrInit);
  EXPECT_EQ(ReadFileBytes(out), before);
}

} // namespace
} // namespace trackfuse::test
