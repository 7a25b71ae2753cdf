// Faults of the output, the same on every target: a write that fails
// part-way, a device for a destination, an existing read-only file, a
// destination removed while the join runs, a first input a target cannot
// take, and inputs that end before their headers say.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

struct Target {
  const char* szName;
  eJoinTo eTarget;
  const char* szExtension;
  std::function<void(IAudioJoin&)> configure;
};

void PrintTo(const Target& target, std::ostream* os) { *os << target.szName; }

void StereoWav(IAudioJoin& join) { join.SetWAVVals(44100, 2, 16); }
void ImaAdpcm(IAudioJoin& join) { join.SetACM("IMA ADPCM", "44.100 kHz, 4 Bit, Stereo"); }
void Nothing(IAudioJoin&) {}
void OggQuality(IAudioJoin& join) { join.SetOGGVals(Quality_Mode, 128, 4); }
void FirstWmaFormat(IAudioJoin& join) {
  // The first codec's 128 kbit/s stereo 44.1 kHz format, or its first.
  const std::vector<std::string> formats = join.WMACodecFormats(0);
  int32_t lFormat = 0;
  for (size_t i = 0; i < formats.size(); ++i)
    if (formats[i].find("128 kbps, 44 kHz, stereo") != std::string::npos)
      lFormat = static_cast<int32_t>(i);
  join.SetWMAVals(0, lFormat);
}
void ApeNormal(IAudioJoin& join) { join.SetAPE(1); }

const Target kTargets[] = {
    {"wav", JOIN_TO_WAV, "wav", StereoWav},      {"acm", JOIN_TO_ACM, "wav", ImaAdpcm},
    {"mp3", JOIN_TO_MP3, "mp3", Nothing},        {"ogg", JOIN_TO_OGG, "ogg", OggQuality},
    {"wma", JOIN_TO_WMA, "wma", FirstWmaFormat}, {"ape", JOIN_TO_APE, "ape", ApeNormal},
    {"opus", JOIN_TO_OPUS, "opus", Nothing},
    {"flac", JOIN_TO_FLAC, "flac", Nothing},
};

bool HaveOracles() { return HaveTool("sox") && HaveTool("ffmpeg") && HaveTool("ffprobe"); }

void Aim(JoinHarness& h, const Target& target) {
  h.Join().JoinTo(target.eTarget);
  h.Join().WriteWAVHeader(VB_TRUE);
  target.configure(h.Join());
}

double DecodedSeconds(const std::string& sPath) {
  const Bytes pcm = FfmpegDecode(sPath, "s16le", 44100, 2);
  return static_cast<double>(pcm.size()) / (44100.0 * 4);
}

// A file size past the first seconds of every target's output for 40 s of
// tone, and short of the whole.
uint64_t LimitPartWay(eJoinTo eTarget) {
  switch (eTarget) {
  case JOIN_TO_WAV:
    return 2'000'000;
  case JOIN_TO_OGG:
    return 20'000;
  case JOIN_TO_APE:
    return 700'000; // two of its frames
  default:
    return 150'000;
  }
}

class OutputFault : public ::testing::TestWithParam<Target> {
protected:
  void SetUp() override {
    if (!HaveOracles()) GTEST_SKIP() << "needs sox, ffmpeg and ffprobe";
    Aim(h, GetParam());
    out = h.File(std::string("out.") + GetParam().szExtension);
  }

  JoinHarness h;
  std::string out;
};

TEST_P(OutputFault, AWriteThatFailsPartWayEndsTheJoinOnceAndLeavesAFinishedFile) {
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 20);
  const std::string b = h.Tone("b.wav", 44100, 2, 16, 20);
  {
    // Past the first seconds of every target's output, short of the whole.
    ScopedFileSizeLimit limit(LimitPartWay(GetParam().eTarget));
    h.JoinInto(out, {a, b});
  }
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 9: Can't encode audio"});
  EXPECT_EQ(h.recorder.ErrorDetails().front().sReason, "cannot write " + out + ": File too large");
  // Finished to what it holds: every reader takes it whole, with no complaint.
  EXPECT_EQ(FfmpegComplaints(out), "");
  const double seconds = DecodedSeconds(out);
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 40.0);
  const std::string sDuration = FfprobeValue(out, "format=duration");
  ASSERT_TRUE(!sDuration.empty() && sDuration != "N/A") << sDuration;
  EXPECT_NEAR(std::stod(sDuration), seconds, 0.2);
}

TEST_P(OutputFault, ADeviceForADestinationIsNeverRemoved) {
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 2);
  // A twin of /dev/full: every write fails with "No space left on device".
  if (::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make a device node here";
  h.JoinInto(out, {a, a});
  ASSERT_EQ(h.recorder.Outcomes().size(), 1u);
  EXPECT_EQ(h.recorder.Outcomes().front().rfind("Error ", 0), 0u);
  // At the header or at the first audio, it is a write that failed.
  EXPECT_EQ(h.recorder.ErrorDetails().front().sReason,
            "cannot write " + out + ": No space left on device");
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0) << "the device node was removed";
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_P(OutputFault, AnExistingOutputKeepsItsMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root writes to a read-only file";
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 1);
  WriteFileBytes(out, Bytes(10, 0));
  ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
  h.JoinInto(out, {a, a});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_P(OutputFault, ADestinationRemovedDuringTheJoinIsReported) {
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 3);
  bool bRemoved = false;
  h.recorder.onProgress = [&](int32_t lTrack, int32_t) {
    if (lTrack == 2 && !bRemoved) bRemoved = std::filesystem::remove(out);
  };
  h.JoinInto(out, {a, a});
  ASSERT_TRUE(bRemoved);
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 12: Can't finish output file"});
  EXPECT_EQ(h.recorder.ErrorDetails().front().sReason, "the file written is no longer at " + out);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, OutputFault, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.szName); });

// ---- what a target cannot take is refused before anything is written ----

TEST(TargetLimits, AFirstInputATargetCannotTakeIsRefusedByItsLimitWithNothingWritten) {
  if (!HaveOracles()) GTEST_SKIP() << "needs sox, ffmpeg and ffprobe";
  struct Case {
    const char* szTarget;
    uint32_t nRate;
    uint16_t nChannels;
    const char* szReason;
  };
  const Case cases[] = {
      {"mp3", 44100, 6, "mp3 takes 1 or 2 channels; the first input has 6"},
      {"ogg", 44100, 6, "ogg takes 1 or 2 channels; the first input has 6"},
      {"ape", 44100, 6, "ape takes 1 or 2 channels; the first input has 6"},
      {"flac", 44100, 9, "flac takes 1 to 8 channels; the first input has 9"},
      {"flac", 700'000, 1, "flac takes 1 to 655350 Hz; the first input has 700000 Hz"},
      {"mp3", 4, 1, "Hz; the first input has 4 Hz"},
      {"ogg", 1'000'000, 1, "Hz; the first input has 1000000 Hz"},
      {"wma", 4000, 1, "wma takes 8000 to 192000 Hz; the first input has 4000 Hz"},
      {"opus", 44100, 3, "opus takes 1 or 2 channels; the first input has 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.szTarget) + " " + std::to_string(c.nRate) + " Hz " +
                 std::to_string(c.nChannels) + " channels");
    JoinHarness h;
    const Target& target =
        *std::find_if(std::begin(kTargets), std::end(kTargets),
                      [&](const Target& t) { return t.szName == std::string(c.szTarget); });
    Aim(h, target);
    const std::string in = h.File("in.wav");
    const uint32_t nFrames = std::max<uint32_t>(c.nRate / 10, 8);
    WavBuilder().Fmt(1, c.nChannels, c.nRate, 16).Data(NoisePcm16(c.nChannels, nFrames)).Write(in);
    const std::string out = h.File(std::string("out.") + target.szExtension);
    h.JoinInto(out, {in, in});
    ExpectRefusedBeforeWriting(h.recorder, out, c.szReason);
  }
}

TEST(TargetLimits, AnAcmJoinLongerThanARiffFileHoldsIsRefusedBeforeItStarts) {
  JoinHarness h;
  // Sparse: near 4 GiB of silence each, which take no room on the disk.
  const std::string in = h.File("long.wav");
  constexpr uint32_t cbData = 0xFFFFFF00u;
  Bytes header = WavBuilder().Fmt(1, 2, 44100, 16).Data({}).Build();
  for (int i = 0; i < 4; ++i)
    header[40 + i] = static_cast<uint8_t>(cbData >> (8 * i));
  WriteFileBytes(in, header);
  std::filesystem::resize_file(in, header.size() + cbData);
  h.Join().JoinTo(JOIN_TO_ACM);
  h.Join().WriteWAVHeader(VB_TRUE);
  // Coded: a RIFF file's 4 GiB hold 13.5 hours of it, and RF64 is for PCM only.
  h.Join().SetACM("CCITT u-Law", "44.100 kHz, 8 Bit, Stereo");
  const std::string short_ = h.Tone("short.wav", 44100, 2, 16, 1);
  const std::string out = h.File("out.wav");
  h.JoinInto(out, {short_, in, in, in});
  ASSERT_EQ(h.recorder.Outcomes(),
            std::vector<std::string>{"Error 6: Can't init formats conversion"});
  EXPECT_NE(
      h.recorder.ErrorDetails().front().sReason.find("(a RIFF file's 4 GiB); the inputs last "),
      std::string::npos)
      << h.recorder.ErrorDetails().front().sReason;
  EXPECT_FALSE(PathExists(out));
}

// ---- inputs that end before their headers say ----

TEST(EarlyEnd, AnInputCutShortIsMadeKnownAndTheJoinGoesOn) {
  JoinHarness h;
  const std::string whole = h.Tone("whole.wav", 44100, 2, 16, 2);
  const std::string cut = h.Tone("cut.wav", 44100, 2, 16, 10);
  // Three of its ten seconds are left; the header still claims ten.
  std::filesystem::resize_file(cut, 44 + 3 * 176400);
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(44100, 2, 16);
  h.JoinInto(h.File("out.wav"), {whole, cut, whole});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  int32_t msEnded = 0, msClaimed = 0;
  EXPECT_FALSE(h.Join().EntryEndedEarly(1, msEnded, msClaimed));
  ASSERT_TRUE(h.Join().EntryEndedEarly(2, msEnded, msClaimed));
  EXPECT_EQ(msEnded, 3000);
  EXPECT_EQ(msClaimed, 10000);
  EXPECT_FALSE(h.Join().EntryEndedEarly(3, msEnded, msClaimed));
}

TEST(EarlyEnd, AnInputCutWhileTheJoinReadsItIsMadeKnown) {
  JoinHarness h;
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 20);
  bool bCut = false;
  h.recorder.onProgress = [&](int32_t lTrack, int32_t lPercent) {
    if (lTrack == 1 && lPercent > 0 && !bCut) {
      std::filesystem::resize_file(a, 100'000);
      bCut = true;
    }
  };
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(44100, 2, 16);
  const std::string b = h.Tone("b.wav", 44100, 2, 16, 1);
  h.JoinInto(h.File("out.wav"), {a, b});
  ASSERT_TRUE(bCut);
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  int32_t msEnded = 0, msClaimed = 0;
  ASSERT_TRUE(h.Join().EntryEndedEarly(1, msEnded, msClaimed));
  EXPECT_LT(msEnded, 20000);
  EXPECT_EQ(msClaimed, 20000);
  // A new join forgets the last one's.
  h.JoinInto(h.File("out.wav"), {b, b});
  EXPECT_FALSE(h.Join().EntryEndedEarly(1, msEnded, msClaimed));
}

} // namespace
} // namespace trackfuse::test
