// Joins to MP3 and Ogg Vorbis through the public interface, read back by
// ffmpeg, mp3val and ogginfo.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Joins short generated tones into MP3 and Ogg files and judges the results with outside tools
// instead of the component's own decoders. Each test first skips unless all four tools are
// installed, then drives one harness, which makes the sources, runs the join and records its
// outcome. The outcome is asserted to be a lone "Done" before the output is probed. Target,
// encoder settings and tags stay set on the harness's join between runs, so the order of calls
// within a test matters.
bool HaveOracles() {
  return HaveTool("sox") && HaveTool("ffmpeg") && HaveTool("mp3val") && HaveTool("ogginfo");
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of non-ASCII text can be where char is signed.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// What the checker says about a file, when it says anything is wrong.
std::string Complaints(eJoinTo eTarget, const std::string& sPath) {
  // Anything but JOIN_TO_MP3 goes to ogginfo, so a further target needs its own checker here.
  // Lowering the text lets one search match either spelling of the words below.
  const std::string text =
      Lower(RunOrFail(std::string(eTarget == JOIN_TO_MP3 ? "mp3val " : "ogginfo ") + Quote(sPath)));
  // Returns the whole report, not a flag, so that a comparison with "" prints the tool's words
  // when it fails.
  return text.find("warning") != std::string::npos || text.find("error") != std::string::npos ? text
                                                                                              : "";
}

struct Target {
  eJoinTo eTarget;
  const char* szExtension;
};
// A row added here runs through both loops over this table, but their branches treat every target
// that is not MP3 as Ogg.
constexpr Target kEncodedTargets[] = {{JOIN_TO_MP3, "mp3"}, {JOIN_TO_OGG, "ogg"}};

TEST(EncodedTargetJoin, MixedSourcesEncodeInTheFirstOnesFormatAndDecodeToTheJoin) {
  if (!HaveOracles()) GTEST_SKIP() << "needs sox, ffmpeg, mp3val and ogginfo";
  JoinHarness h;
  struct Sources {
    const char* what;
    // The first source's rate and channels are also what the output must have; the second source's
    // must be converted to them.
    uint32_t nRate;
    uint16_t nChannels;
    uint16_t nBits;
    uint32_t nSecondRate;
    uint16_t nSecondChannels;
  };
  // An 8-bit first entry is widened for these 16-bit encoders.
  const Sources cases[] = {
      {"8-bit mono 22.05 kHz, then 16-bit stereo", 22050, 1, 8, 44100, 2},
      {"16-bit stereo 48 kHz, then 8 kHz mono", 48000, 2, 16, 8000, 1},
      {"16-bit mono 8 kHz, then 16-bit stereo", 8000, 1, 16, 44100, 2},
  };
  for (const Sources& c : cases) {
    const std::string a = h.Tone("a.wav", c.nRate, c.nChannels, c.nBits, 0.7);
    const std::string b = h.Tone("b.wav", c.nSecondRate, c.nSecondChannels, 16, 0.5);
    // What the encoders were given: the same join to 16-bit PCM.
    h.Join().JoinTo(JOIN_TO_WAV);
    // The width is 16 even where the first source has 8 bits, so the reference holds samples
    // comparable with the 16-bit decode below.
    h.Join().SetWAVVals(static_cast<int32_t>(c.nRate), static_cast<int16_t>(c.nChannels), 16);
    h.JoinInto(h.File("ref.wav"), {a, b});
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    const std::vector<int16_t> reference = Samples16(WavDataChunk(h.File("ref.wav")));
    // The two tones together: 0.7 s + 0.5 s.
    const double seconds = 1.2;

    for (const Target& t : kEncodedTargets) {
      SCOPED_TRACE(std::string(c.what) + " to " + t.szExtension);
      const std::string out = h.File(std::string("out.") + t.szExtension);
      h.Join().JoinTo(t.eTarget);
      h.JoinInto(out, {a, b});
      ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
      EXPECT_EQ(Complaints(t.eTarget, out), "");
      const ProbedStream probed = Ffprobe(out);
      EXPECT_EQ(probed.sampleRate, c.nRate);
      EXPECT_EQ(probed.channels, c.nChannels);
      // MP3 adds the encoder's delay and pads its last frame: within three
      // frames (1152 samples, 576 below 32 kHz).
      const double mp3Frame = (c.nRate >= 32000 ? 1152.0 : 576.0) / c.nRate;
      // For MP3 this allows 3 * 1152 / 48000 = 0.072 s at 48 kHz and 3 * 576 / 8000 = 0.216 s at 8
      // kHz. Ogg records where its last sample ends, so 10 ms is enough.
      EXPECT_NEAR(probed.durationSeconds, seconds, t.eTarget == JOIN_TO_MP3 ? 3 * mp3Frame : 0.01);
      std::vector<int16_t> decoded = Samples16(FfmpegDecode(out));
      std::vector<int16_t> expected = reference;
      // The MP3 padding can make the lengths differ, so only the common part is compared; the
      // duration check above has already bounded the difference.
      const size_t n = std::min(decoded.size(), expected.size());
      decoded.resize(n);
      expected.resize(n);
      // Both formats are lossy, so samples cannot be compared for equality; correlation checks
      // that the waveform survived.
      EXPECT_GT(Correlation(decoded, expected), 0.9);
    }
  }
}

TEST(EncodedTargetJoin, TagTextsReachID3AndVorbisComments) {
  if (!HaveOracles()) GTEST_SKIP() << "needs sox, ffmpeg, mp3val and ogginfo";
  JoinHarness h;
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.3);
  IAudioJoin& join = h.Join();
  // Set once, before the loop: both targets must write the same texts, including characters
  // outside Latin-1.
  join.Tag_Title("Ŝtelo 日本");
  join.Tag_Artist("Café Noir");
  join.Tag_Album("Album");
  join.Tag_SongYear("1999");
  join.Tag_Genre("rock");
  join.Tag_Comment("A comment");
  join.Tag_TrackNumber("7");
  for (const Target& t : kEncodedTargets) {
    SCOPED_TRACE(t.szExtension);
    const std::string out = h.File(std::string("tagged.") + t.szExtension);
    join.JoinTo(t.eTarget);
    // The same file is listed twice because a join of a single entry is refused by default.
    h.JoinInto(out, {a, a});
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    EXPECT_EQ(FfprobeTag(out, "title"), "Ŝtelo 日本");
    EXPECT_EQ(FfprobeTag(out, "artist"), "Café Noir");
    EXPECT_EQ(FfprobeTag(out, "album"), "Album");
    EXPECT_EQ(FfprobeTag(out, "comment"), "A comment");
    EXPECT_EQ(FfprobeTag(out, "track"), "7");
    if (t.eTarget == JOIN_TO_MP3) {
      EXPECT_EQ(FfprobeTag(out, "date"), "1999");
      EXPECT_EQ(FfprobeTag(out, "genre"), "Rock"); // ID3's genre 17, by name
    } else {
      // A Vorbis comment is free text, so the genre keeps the lower case it was given.
      EXPECT_EQ(FfprobeTag(out, "genre"), "rock");
      // ffprobe folds description into comment; vorbiscomment shows all nine.
      EXPECT_EQ(
          RunOrFail("vorbiscomment -l " + Quote(out)),
          "artist=Café Noir\nalbum=Album\ntitle=Ŝtelo 日本\nyear=1999\nDATE=1999\ntracknumber=7\n"
          "genre=rock\ndescription=A comment\ncomment=A comment\n");
    }
  }
}

TEST(EncodedTargetJoin, Mp3SettingsFollowSetMP3AndSetMP3Exact) {
  if (!HaveOracles()) GTEST_SKIP() << "needs sox, ffmpeg, mp3val and ogginfo";
  JoinHarness h;
  IAudioJoin& join = h.Join();
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.5);
  const std::string out = h.File("out.mp3");
  join.JoinTo(JOIN_TO_MP3);
  // Constant 160 kbit/s on top of the defaults; only the request for a VBR header frame varies.
  auto cbr160 = [](VBOOL bWriteVBRTag) {
    MP3_Properties p = kMP3Defaults;
    p.Bitrate = 160;
    p.VBR = OFF_VBR;
    p.WriteVBRTag = bWriteVBRTag;
    return p;
  };
  struct Case {
    const char* what;
    std::function<void()> set;
    // The tag expected in the header frame: "Xing" for VBR, "Info" for CBR, empty when there is no
    // such frame.
    const char* szHeader;
    long lBitRate; // 0: not checked
    uint32_t nRate;
  };
  const Case cases[] = {
      {"the encoder's defaults: VBR", [] {}, "Xing", 0, 44100},
      {"SetMP3 leaves the VBR settings when WriteVBRTag is false",
       [&] {
         // The zeroed record leaves WriteVBRTag false, so OFF_VBR must be ignored: the file still
         // carries "Xing", where constant rate would give "Info".
         MP3_Properties p{};
         p.Bitrate = 128;
         p.VBR = OFF_VBR;
         join.SetMP3(p);
       },
       "Xing", 0, 44100},
      {"SetMP3Exact applies the whole record: CBR 160", [&] { join.SetMP3Exact(cbr160(VB_TRUE)); },
       "Info", 160000, 44100},
      {"SetMP3Exact without a VBR header frame", [&] { join.SetMP3Exact(cbr160(VB_FALSE)); }, "",
       160000, 44100},
      {"SetMP3Vals: the output rate is resampled by the encoder",
       [&] {
         // The source is 44100 Hz, so 22050 in the probed file shows that the requested output
         // rate was applied.
         join.SetMP3Vals(0, 0, VB_FALSE, VB_FALSE, JOINT_STEREO_MODE, VB_FALSE, 22050, 0, VB_FALSE,
                         RH_VBR, VB_FALSE, 0, 0, 0, VB_TRUE);
       },
       "Xing", 0, 22050},
  };
  // In order: each case starts from the settings the one before left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must run just before the join; moving a case changes the settings that later ones inherit.
    c.set();
    h.JoinInto(out, {a, a});
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    EXPECT_EQ(ScanMp3Frames(out).headerTag, c.szHeader);
    if (c.lBitRate) {
      EXPECT_EQ(std::stol(FfprobeValue(out, "stream=bit_rate")), c.lBitRate);
    }
    EXPECT_EQ(Ffprobe(out).sampleRate, c.nRate);
  }
}

TEST(EncodedTargetJoin, OggModeAndBitRateFollowSetOGGVals) {
  if (!HaveOracles()) GTEST_SKIP() << "needs sox, ffmpeg, mp3val and ogginfo";
  JoinHarness h;
  IAudioJoin& join = h.Join();
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.5);
  const std::string out = h.File("out.ogg");
  join.JoinTo(JOIN_TO_OGG);
  join.SetOGGVals(Bitrate_Mode, 192, 5);
  h.JoinInto(out, {a, a});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  // An exact match is possible because the Vorbis header states a nominal rate, which does not
  // depend on the audio.
  EXPECT_EQ(std::stol(FfprobeValue(out, "stream=bit_rate")), 192000);
  // Every mode but 2 is the quality mode, which takes no bit rate.
  join.SetOGGVals(0, 320, 0);
  h.JoinInto(out, {a, a});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  // Had the 320 been used, this would read 320000, and a leftover from the first join would read
  // 192000; both fail the limit.
  EXPECT_LT(std::stol(FfprobeValue(out, "stream=bit_rate")), 160000);
  EXPECT_EQ(Complaints(JOIN_TO_OGG, out), "");
}

} // namespace
} // namespace trackfuse::test
