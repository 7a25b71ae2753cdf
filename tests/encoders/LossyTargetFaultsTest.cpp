// The MP3, Ogg Vorbis and Ogg Opus writers when a run is cut short: a file
// copied while the run is open (as a killed join leaves it), a file whose
// writes failed part way, input they refuse, and outputs they must not
// change the mode of. Read back by ffmpeg, ffprobe, mp3val, ogginfo, oggdec
// and opusinfo.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

#include "Control/encoders/EncMP3X.h"
#include "Control/encoders/EncOGG.h"
#include "Control/encoders/EncOPUS.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/OggFiles.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse {
namespace {

using test::Bytes;
using test::FfmpegComplaints;

constexpr uint32_t kLossyRate = 44100;
constexpr uint16_t kLossyChannels = 2;
constexpr double kLossySeconds = 8;

struct LossyCase {
  const char* name;
  std::function<std::unique_ptr<IEncoder>()> make;
  int32_t lRefusedInit; // what Init answers to input the target refuses
  int32_t lMinRate, lMaxRate, lRefusedRate;
  // Checks a file that a failed run finished against the input it was given.
  std::function<void(const std::string& path, const Bytes& pcm)> expectTruthful;
  // How far the file on disk may lag behind the input while the run is
  // open: the flush cadence's second, and what the library holds back.
  double lagSeconds;
};

// The decoded audio is the start of the input: a lossy copy of it, behind
// the encoder's delay where no header says it.
void ExpectLossyPrefix(const Bytes& decoded, const Bytes& pcm) {
  ASSERT_GT(decoded.size(), 0u);
  ASSERT_LE(decoded.size(), pcm.size() + 2 * 1152 * 4);
  const auto input = test::Samples16(test::Slice(pcm, 0, decoded.size()));
  EXPECT_GT(test::BestLagCorrelation(input, test::Samples16(decoded), 2 * 1152 * 2), 0.9);
}

void ExpectTruthfulMp3(const std::string& path, const Bytes& pcm) {
  const test::Mp3Frames frames = test::ScanMp3Frames(path);
  ASSERT_GT(frames.nFrames, 1u);
  // Nothing but whole frames, and the tags that had room.
  const int64_t cbFile = test::FileSizeOf(path);
  const int64_t cbTags = cbFile - static_cast<int64_t>(frames.cbAudio);
  EXPECT_TRUE(cbTags == int64_t(frames.lFirstFrame) || cbTags == int64_t(frames.lFirstFrame) + 128)
      << cbFile;
  // mp3val remarks on a file without tags that it has none; nothing else.
  std::string problems;
  for (const std::string& line : test::Lines(test::Mp3valProblems(path)))
    if (cbTags != 0 || line.find("No supported tags in the file") == std::string::npos)
      problems += line + "\n";
  EXPECT_EQ(problems, "");
  // The header frame counts the frames that are there, not those LAME made.
  EXPECT_EQ(frames.headerTag, "Xing");
  EXPECT_EQ(frames.nHeaderFrames, frames.nFrames - 1);
  const double frameSeconds = double(frames.nSamplesPerFrame) / frames.nSampleRate;
  EXPECT_NEAR(test::Ffprobe(path).durationSeconds, frames.nHeaderFrames * frameSeconds, 1e-4);
  EXPECT_EQ(FfmpegComplaints(path), "");
  // Every frame's audio comes back, less the encoder's and decoder's delay.
  const Bytes decoded = test::FfmpegDecode(path);
  EXPECT_EQ(decoded.size(), (frames.nHeaderFrames * frames.nSamplesPerFrame - 576 - 529) * 4);
  ExpectLossyPrefix(decoded, pcm);
}

void ExpectTruthfulOgg(const std::string& path, const Bytes& pcm) {
  EXPECT_EQ(test::OgginfoProblems(path), "");
  const auto pages = test::OggPages(test::ReadFileBytes(path));
  // The header pages, then audio.
  ASSERT_GE(pages.size(), 3u);
  EXPECT_GT(pages.back().granule, 0);
  EXPECT_EQ(pages.back().flags & 4, 4);
  EXPECT_EQ(pages.back().offset + pages.back().size, size_t(test::FileSizeOf(path)));
  EXPECT_EQ(FfmpegComplaints(path), "");
  const Bytes decoded = test::OggdecDecode(path);
  EXPECT_EQ(decoded.size(), size_t(pages.back().granule) * 4);
  ExpectLossyPrefix(decoded, pcm);
}

void ExpectTruthfulOpus(const std::string& path, const Bytes& pcm) {
  EXPECT_EQ(test::OpusinfoProblems(path), "");
  const auto pages = test::OggPages(test::ReadFileBytes(path));
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(pages.back().flags & 4, 4);
  EXPECT_EQ(pages.back().offset + pages.back().size, size_t(test::FileSizeOf(path)));
  EXPECT_EQ(FfmpegComplaints(path), "");
  // At 48 kHz, behind the pre-skip libopus asks for.
  constexpr int64_t kPreSkip = 312;
  EXPECT_EQ(test::FfmpegDecode(path).size(), size_t(pages.back().granule - kPreSkip) * 4);
  ExpectLossyPrefix(test::FfmpegDecode(path, "s16le", kLossyRate, kLossyChannels), pcm);
}

const LossyCase kLossyCases[] = {
    {"mp3", [] { return std::make_unique<EncMP3X>(); }, EncMP3X::kErrSettings,
     EncMP3X::kMinSampleRate, EncMP3X::kMaxSampleRate, 4, ExpectTruthfulMp3, 1},
    {"ogg", [] { return std::make_unique<EncOGG>(); }, EncOGG::kErrInit, EncOGG::kMinSampleRate,
     EncOGG::kMaxSampleRate, 1000000, ExpectTruthfulOgg, 1},
    // libopusenc holds 2 s for its decisions and up to 1 s for a page.
    {"opus", [] { return std::make_unique<EncOPUS>(); }, EncOPUS::kErrInit, EncOPUS::kMinSampleRate,
     EncOPUS::kMaxSampleRate, 1000000, ExpectTruthfulOpus, 4},
};

class LossyTarget : public testing::TestWithParam<LossyCase> {
protected:
  std::string Out() const { return dir.File(std::string("out.") + GetParam().name); }

  // Feeds cbPcm bytes of pcm in the blocks the encoder asks for; the first
  // result that is not 0.
  static int32_t EncodeBlocks(IEncoder& enc, const Bytes& pcm, size_t cbPcm, int32_t cbBlock) {
    for (size_t pos = 0; pos < cbPcm; pos += static_cast<size_t>(cbBlock)) {
      const size_t n = std::min(static_cast<size_t>(cbBlock), cbPcm - pos);
      if (const int32_t r = enc.Encode(pcm.data() + pos, static_cast<int32_t>(n)); r != 0) return r;
    }
    return 0;
  }

  test::TempDir dir;
  const Bytes pcm =
      test::SinePcm16(kLossyRate, kLossyChannels, uint32_t(kLossySeconds* kLossyRate));
};

TEST_P(LossyTarget, WhatWasMadeIsOnDiskWithinItsLagOfTheInput) {
  const auto enc = GetParam().make();
  int32_t cbBlock = 0;
  ASSERT_EQ(enc->Init(Out(), kLossyRate, kLossyChannels, 16, cbBlock), 0);
  // Six seconds of blocks, then the file as a kill would leave it.
  constexpr double kFed = 6;
  ASSERT_EQ(EncodeBlocks(*enc, pcm, size_t(kFed * kLossyRate) * 4, cbBlock), 0);
  const std::string copy = dir.File(std::string("copy.") + GetParam().name);
  test::WriteFileBytes(copy, test::ReadFileBytes(Out()));
  EXPECT_EQ(enc->DeInit(), 0);

  EXPECT_EQ(FfmpegComplaints(copy), "");
  const Bytes decoded = test::FfmpegDecode(copy, "s16le", kLossyRate, kLossyChannels);
  EXPECT_GE(decoded.size(), size_t((kFed - GetParam().lagSeconds) * kLossyRate) * 4);
  ExpectLossyPrefix(decoded, pcm);
}

TEST_P(LossyTarget, AFailedWriteIsOneFaultAndLeavesATruthfulFile) {
  int64_t cbWhole = 0;
  {
    const auto enc = GetParam().make();
    int32_t cbBlock = 0;
    ASSERT_EQ(enc->Init(Out(), kLossyRate, kLossyChannels, 16, cbBlock), 0);
    ASSERT_EQ(EncodeBlocks(*enc, pcm, pcm.size(), cbBlock), 0);
    ASSERT_EQ(enc->DeInit(), 0);
    cbWhole = test::FileSizeOf(Out());
  }
  // The disk fills early in the audio, and late.
  for (double fraction : {0.3, 0.75}) {
    SCOPED_TRACE(fraction);
    const auto enc = GetParam().make();
    int32_t cbBlock = 0;
    int32_t rEncode = 0, rFinish = 0;
    {
      test::ScopedFileSizeLimit limit(uint64_t(double(cbWhole) * fraction));
      ASSERT_EQ(enc->Init(Out(), kLossyRate, kLossyChannels, 16, cbBlock), 0);
      rEncode = EncodeBlocks(*enc, pcm, pcm.size(), cbBlock);
      // A failed run takes no more blocks.
      EXPECT_EQ(enc->Encode(pcm.data(), cbBlock), rEncode);
      rFinish = enc->DeInit();
    }
    // Output the library still holds when the blocks end meets the full
    // disk at DeInit.
    if (rEncode == 0) {
      EXPECT_GT(GetParam().lagSeconds, 1);
    } else {
      EXPECT_EQ(rEncode, 9);
    }
    EXPECT_EQ(rFinish, 9);
    EXPECT_EQ(enc->Fault().lCode, 9);
    EXPECT_EQ(enc->Fault().iErrno, EFBIG);
    GetParam().expectTruthful(Out(), pcm);
  }
}

TEST_P(LossyTarget, RefusesInputItCannotEncodeBeforeTouchingTheDestination) {
  const LossyCase& t = GetParam();
  const auto enc = t.make();
  const std::string name = t.name;
  EXPECT_EQ(enc->Refusal({44100, 2, 16}), "");
  EXPECT_EQ(enc->Refusal({t.lMinRate, 1, 16}), "");
  EXPECT_EQ(enc->Refusal({t.lMaxRate, 1, 16}), "");
  EXPECT_EQ(enc->Refusal({44100, 6, 16}), name + " takes 1 or 2 channels; the first input has 6");
  EXPECT_EQ(enc->Refusal({t.lRefusedRate, 2, 16}),
            name + " takes " + std::to_string(t.lMinRate) + " to " + std::to_string(t.lMaxRate) +
                " Hz; the first input has " + std::to_string(t.lRefusedRate) + " Hz");

  const Bytes kept = {'k', 'e', 'e', 'p'};
  test::WriteFileBytes(Out(), kept);
  int32_t cbBlock = 0;
  for (const EncoderInput& input :
       {EncoderInput{44100, 6, 16}, EncoderInput{t.lRefusedRate, 2, 16}}) {
    EXPECT_EQ(enc->Init(Out(), input.lSampleRate, input.nChannels, 16, cbBlock), t.lRefusedInit);
    EXPECT_EQ(enc->Init(dir.File("new.out"), input.lSampleRate, input.nChannels, 16, cbBlock),
              t.lRefusedInit);
  }
  EXPECT_EQ(test::ReadFileBytes(Out()), kept);
  EXPECT_FALSE(test::PathExists(dir.File("new.out")));
  EXPECT_EQ(enc->Encode(kept.data(), 4), 2);
}

TEST_P(LossyTarget, TheLowestRateItTakesComesOutAsLongAsItWentIn) {
  const int32_t lRate = GetParam().lMinRate;
  const Bytes lowPcm = test::SinePcm16(uint32_t(lRate), 1, uint32_t(lRate) * 3, lRate / 8.0);
  const auto enc = GetParam().make();
  int32_t cbBlock = 0;
  ASSERT_EQ(enc->Init(Out(), lRate, 1, 16, cbBlock), 0);
  ASSERT_EQ(EncodeBlocks(*enc, lowPcm, lowPcm.size(), cbBlock), 0);
  ASSERT_EQ(enc->DeInit(), 0);
  EXPECT_EQ(FfmpegComplaints(Out()), "");
  EXPECT_NEAR(test::Ffprobe(Out()).durationSeconds, 3.0, 0.2);
}

TEST_P(LossyTarget, AnExistingOutputKeepsItsModeAndAMissingFolderIsNamedByItsReason) {
  test::WriteFileBytes(Out(), Bytes(100, 1));
  ASSERT_EQ(chmod(Out().c_str(), 0444), 0);
  const auto enc = GetParam().make();
  int32_t cbBlock = 0;
  const int32_t r = enc->Init(Out(), kLossyRate, kLossyChannels, 16, cbBlock);
  if (geteuid() == 0) {
    // Root may write it: it is replaced, and stays read-only.
    ASSERT_EQ(r, 0);
    ASSERT_EQ(EncodeBlocks(*enc, pcm, pcm.size() / 4, cbBlock), 0);
    ASSERT_EQ(enc->DeInit(), 0);
    EXPECT_GT(test::FileSizeOf(Out()), 100);
  } else {
    EXPECT_NE(r, 0);
    EXPECT_EQ(enc->Fault().iErrno, EACCES);
  }
  struct stat st;
  ASSERT_EQ(stat(Out().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);

  EXPECT_NE(enc->Init(dir.File("no/such/folder.out"), kLossyRate, kLossyChannels, 16, cbBlock), 0);
  EXPECT_EQ(enc->Fault().iErrno, ENOENT);
  EXPECT_FALSE(test::PathExists(dir.File("no")));
}

INSTANTIATE_TEST_SUITE_P(Mp3OggAndOpus, LossyTarget, testing::ValuesIn(kLossyCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trackfuse
