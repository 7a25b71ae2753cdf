// Joins to Ogg Opus through libopusenc, read back by independent tools:
// opusinfo finds nothing to report, ffmpeg decodes the join's length and
// sound, mutagen and ffprobe read the comments, and the settings show in
// the bit rate.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/OggFiles.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

constexpr uint32_t kOpusRate = 48000;

bool HaveOpusTools() {
  for (const char* tool : {"sox", "ffmpeg", "ffprobe", "opusinfo", "lame", "oggenc", "flac"})
    if (!HaveTool(tool)) return false;
  return true;
}

class OpusJoin : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveOpusTools()) GTEST_SKIP() << "needs sox, ffmpeg, opusinfo, lame, oggenc and flac";
  }

  // Joins the entries to Opus; the join must end in Done.
  std::string JoinToOpus(const std::vector<std::string>& entries, const std::string& name) {
    const std::string out = h.File(name);
    h.Join().JoinTo(JOIN_TO_OPUS);
    h.JoinInto(out, entries);
    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    EXPECT_EQ(OpusinfoProblems(out), "");
    return out;
  }

  // opusinfo's average bit rate of a file without the Ogg overhead, kbit/s.
  static double AverageKbps(const std::string& sPath) {
    const std::string s = OpusinfoValue(sPath, "w/o overhead");
    return s.empty() ? 0 : std::stod(s);
  }

  JoinHarness h;
};

struct OpusSourceCase {
  const char* szName;
  const char* szExtension;
  const char* szMake; // {in} a WAV, {out} the source; empty: the WAV itself
  uint32_t nRate;
  uint16_t nChannels;
};

// Every rate and both channel counts, each source format among them.
const OpusSourceCase kOpusSources[] = {
    {"Wav8kMono", "wav", "", 8000, 1},
    {"Wav22kStereo", "wav", "", 22050, 2},
    {"Wav44kMono", "wav", "", 44100, 1},
    {"Wav48kStereo", "wav", "", 48000, 2},
    {"Wav96kStereo", "wav", "", 96000, 2},
    {"Mp3At22kMono", "mp3", "lame --quiet {in} {out}", 22050, 1},
    {"Mp3At44kStereo", "mp3", "lame --quiet {in} {out}", 44100, 2},
    {"OggAt8kStereo", "ogg", "oggenc -Q {in} -o {out}", 8000, 2},
    {"OggAt48kMono", "ogg", "oggenc -Q {in} -o {out}", 48000, 1},
    {"FlacAt96kMono", "flac", "flac -s {in} -o {out}", 96000, 1},
    {"FlacAt44kStereo", "flac", "flac -s {in} -o {out}", 44100, 2},
};

void PrintTo(const OpusSourceCase& c, std::ostream* os) { *os << c.szName; }

class OpusFromSource : public OpusJoin, public ::testing::WithParamInterface<OpusSourceCase> {};

TEST_P(OpusFromSource, KeepsTheJoinsLengthAndSoundAndTheInputRate) {
  const OpusSourceCase& c = GetParam();
  std::vector<std::string> entries;
  for (const auto& [name, seconds] : {std::pair{"a", 0.7}, std::pair{"b", 0.45}}) {
    const std::string wav = h.Tone(std::string(name) + ".wav", c.nRate, c.nChannels, 16, seconds);
    std::string source = wav;
    if (*c.szMake) {
      source = h.File(std::string(name) + "." + c.szExtension);
      RunOrFail(ExpandCommand(c.szMake, wav, source));
    }
    entries.push_back(source);
  }
  const std::string out = JoinToOpus(entries, "out.opus");
  // The same join as PCM: the length and the sound the Opus file must hold.
  const std::string joined = h.File("joined.wav");
  h.Join().JoinTo(JOIN_TO_WAV);
  h.JoinInto(joined, entries);
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});

  const ProbedStream probed = Ffprobe(out);
  EXPECT_EQ(probed.codec, "opus");
  EXPECT_EQ(probed.channels, c.nChannels);
  EXPECT_EQ(OpusinfoValue(out, "Original sample rate"), std::to_string(c.nRate));
  // Both at Opus's rate: the WAV target writes at its own settings.
  const std::vector<int16_t> pcm = Samples16(FfmpegDecode(joined, "s16le", kOpusRate, c.nChannels));
  const std::vector<int16_t> decoded = Samples16(FfmpegDecode(out));
  EXPECT_NEAR(static_cast<double>(decoded.size() / c.nChannels) / kOpusRate,
              static_cast<double>(pcm.size() / c.nChannels) / kOpusRate, 0.020);
  EXPECT_GT(Correlation(pcm, decoded), 0.9);
}

INSTANTIATE_TEST_SUITE_P(EveryRateAndSource, OpusFromSource, ::testing::ValuesIn(kOpusSources),
                         [](const ::testing::TestParamInfo<OpusSourceCase>& info) {
                           return std::string(info.param.szName);
                         });

TEST_F(OpusJoin, WritesTheSevenTagsAsOpusComments) {
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.3);
  IAudioJoin& j = h.Join();
  j.Tag_Artist("Bjørk & Co");
  j.Tag_Album("Album");
  j.Tag_Title("Título");
  j.Tag_SongYear("1999");
  j.Tag_TrackNumber("7");
  j.Tag_Genre("Jazz");
  j.Tag_Comment("two\nlines");
  const std::string out = JoinToOpus({a, a}, "tags.opus");
  const std::vector<std::string> expected = {"ARTIST=Bjørk & Co", "ALBUM=Album",   "TITLE=Título",
                                             "DATE=1999",         "TRACKNUMBER=7", "GENRE=Jazz",
                                             "COMMENT=two\nlines"};
  std::vector<std::string> comments;
  for (const std::string& line : MutagenOpusComments(out))
    if (line.rfind("ENCODER=", 0) != 0) comments.push_back(line);
  // The comment's second line comes back as a line of its own.
  std::vector<std::string> expectedLines = expected;
  expectedLines.back() = "COMMENT=two";
  expectedLines.push_back("lines");
  EXPECT_EQ(comments, expectedLines);
  EXPECT_EQ(FfprobeTag(out, "artist"), "Bjørk & Co");
  EXPECT_EQ(FfprobeTag(out, "date"), "1999");
  EXPECT_EQ(FfprobeTag(out, "track"), "7");
  EXPECT_EQ(FfprobeTag(out, "comment"), "two\nlines");
}

TEST_F(OpusJoin, TheSettingsShowInTheStream) {
  // Noise keeps the encoder busy, so that every mode has a choice to make.
  const std::string a = h.File("noise.wav");
  WavBuilder().Fmt(1, 2, 48000, 16).Data(NoisePcm16(2, 48000 * 2)).Write(a);
  const auto joinWith = [&](int32_t lKbps, int32_t lMode, int32_t lApplication,
                            const std::string& name) {
    h.Join().SetOpus(lKbps, lMode, 10, lApplication);
    return JoinToOpus({a, a}, name);
  };
  for (const int32_t lKbps : {48, 128}) {
    SCOPED_TRACE(lKbps);
    EXPECT_NEAR(AverageKbps(joinWith(lKbps, 2, 0, "cbr.opus")), lKbps, lKbps * 0.06);
  }
  const Bytes vbr = ReadFileBytes(joinWith(64, 0, 0, "vbr.opus"));
  const Bytes cvbr = ReadFileBytes(joinWith(64, 1, 0, "cvbr.opus"));
  const Bytes voice = ReadFileBytes(joinWith(64, 0, 1, "voice.opus"));
  EXPECT_NE(vbr, cvbr);
  EXPECT_NE(vbr, voice);
  // Without a rate: opusenc's, 96 kbit/s for stereo at 48 kHz.
  EXPECT_NEAR(AverageKbps(joinWith(0, 2, 0, "default.opus")), 96, 96 * 0.06);
  // Out of range, each value keeps the one set before.
  h.Join().SetOpus(48, 2, 10, 0);
  h.Join().SetOpus(5000, 3, 11, 3);
  h.Join().SetOpus(-1, -1, -1, -1);
  EXPECT_NEAR(AverageKbps(JoinToOpus({a, a}, "kept.opus")), 48, 48 * 0.06);
}

TEST_F(OpusJoin, LowDelayStreamsDecode) {
  const std::string a = h.Tone("a.wav", 44100, 1, 16, 0.6);
  h.Join().SetOpus(0, 0, 10, 2);
  const std::string out = JoinToOpus({a, a}, "lowdelay.opus");
  const double seconds = static_cast<double>(Samples16(FfmpegDecode(out)).size()) / kOpusRate;
  EXPECT_NEAR(seconds, 1.2, 0.020);
}

} // namespace
} // namespace trackfuse::test
