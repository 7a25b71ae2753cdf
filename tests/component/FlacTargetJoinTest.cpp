// The FLAC target through libFLAC: files that flac -t passes and that decode
// to exactly the join (bit for bit against lossless sources), 24-bit where
// the first input is wider than 16 bits, with the seven tags as Vorbis
// comments and a seek table; a join cut short by a full disk or killed
// leaves a file the reference tools read to its last whole frame.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/component/JoinHarness.h"
#include "tests/support/ApeFiles.h"
#include "tests/support/FlacFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {
namespace flac_target {

constexpr uint32_t kRate = 44100;

bool HaveOracles() {
  return HaveTool("sox") && HaveTool("ffmpeg") && HaveTool("flac") && HaveTool("metaflac") &&
         HaveTool("lame") && HaveTool("oggenc") && HaveTool("jmac");
}

// A tone over noise, so that every bit of every sample is in use.
std::string MusicLike(const JoinHarness& h, const std::string& name, uint16_t nChannels,
                      uint16_t nBits, double seconds) {
  const std::string path = h.File(name);
  const std::string sSynth = "-r " + std::to_string(kRate) + " -c " + std::to_string(nChannels) +
                             " -p synth " + std::to_string(seconds);
  RunOrFail("sox -q -m -v 0.1 \"|sox -n " + sSynth + " pinknoise\" -v 0.7 \"|sox -n " + sSynth +
            " pluck 220 pluck 330\" -t wavpcm -b " + std::to_string(nBits) + " " + Quote(path));
  return path;
}

const char* RawFormat(uint32_t nBits) {
  return nBits == 8 ? "s8" : nBits == 16 ? "s16le" : "s24le";
}

// What the join of these sources must decode to at nBits: lossless sources
// as ffmpeg decodes them, a lossy one as the component's own WAV join of it.
Bytes ExpectedJoin(JoinHarness& h, const std::vector<std::string>& sources, bool bLossy,
                   uint32_t nBits) {
  if (!bLossy) {
    Bytes joined;
    for (const std::string& source : sources)
      joined = Concat({joined, FfmpegDecode(source, RawFormat(nBits))});
    return joined;
  }
  const eJoinTo eTarget = h.Join().JoinTo();
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(0, 0, 0);
  h.Join().SingleEntryJoins(VB_TRUE);
  const std::string wav = h.File("as-wav.wav");
  h.JoinInto(wav, sources);
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  h.Join().JoinTo(eTarget);
  return FfmpegDecode(wav, RawFormat(nBits));
}

struct FlacCase {
  const char* szName;
  // Makes the source in the harness's folder.
  std::function<std::string(JoinHarness&)> make;
  uint32_t nJoinBits;
  bool bLossy = false;
};

void PrintTo(const FlacCase& c, std::ostream* os) { *os << c.szName; }

std::string Converted(JoinHarness& h, const std::string& sCommand, const std::string& sIn,
                      const std::string& sOut) {
  RunOrFail(ExpandCommand(sCommand, sIn, h.File(sOut)));
  return h.File(sOut);
}

const FlacCase kSources[] = {
    {"wav8", [](JoinHarness& h) { return MusicLike(h, "s.wav", 2, 8, 1.5); }, 8},
    {"wav16", [](JoinHarness& h) { return MusicLike(h, "s.wav", 2, 16, 1.5); }, 16},
    {"wav24", [](JoinHarness& h) { return MusicLike(h, "s.wav", 2, 24, 1.5); }, 24},
    {"wav32mono", [](JoinHarness& h) { return MusicLike(h, "s.wav", 1, 32, 1.5); }, 24},
    {"flac16",
     [](JoinHarness& h) {
       return Converted(h, "flac -s -o {out} {in}", MusicLike(h, "w.wav", 2, 16, 1.5), "s.flac");
     },
     16},
    {"flac24",
     [](JoinHarness& h) {
       return Converted(h, "flac -s -o {out} {in}", MusicLike(h, "w.wav", 2, 24, 1.5), "s.flac");
     },
     24},
    {"ape16",
     [](JoinHarness& h) {
       const std::string ape = h.File("s.ape");
       EXPECT_TRUE(JmacCompress(MusicLike(h, "w.wav", 2, 16, 1.5), ape, 2));
       return ape;
     },
     16},
    {"ape24",
     [](JoinHarness& h) {
       const std::string ape = h.File("s.ape");
       EXPECT_TRUE(JmacCompress(MusicLike(h, "w.wav", 2, 24, 1.5), ape, 3));
       return ape;
     },
     24},
    {"mp3",
     [](JoinHarness& h) {
       return Converted(h, "lame --quiet {in} {out}", MusicLike(h, "w.wav", 2, 16, 1.5), "s.mp3");
     },
     16, true},
    {"ogg",
     [](JoinHarness& h) {
       return Converted(h, "oggenc -Q -o {out} {in}", MusicLike(h, "w.wav", 2, 16, 1.5), "s.ogg");
     },
     16, true},
};

class FlacTargetSource : public ::testing::TestWithParam<FlacCase> {};

TEST_P(FlacTargetSource, EveryLevelWritesAFileFlacPassesThatDecodesToTheJoin) {
  if (!HaveOracles()) GTEST_SKIP() << "needs sox, ffmpeg, flac, lame, oggenc and jmac";
  const FlacCase& c = GetParam();
  JoinHarness h;
  h.Join().JoinTo(JOIN_TO_FLAC);
  const std::string source = c.make(h);
  const Bytes expected = ExpectedJoin(h, {source, source}, c.bLossy, c.nJoinBits);
  ASSERT_FALSE(expected.empty());
  for (int32_t lLevel : {0, 5, 8}) {
    SCOPED_TRACE("level " + std::to_string(lLevel));
    h.Join().SetFLAC(lLevel);
    const std::string out = h.File("out" + std::to_string(lLevel) + ".flac");
    h.JoinInto(out, {source, source});
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    EXPECT_TRUE(FlacTestPasses(out));
    const FlacStreamInfo info = ReadFlacStreamInfo(out);
    EXPECT_EQ(info.nBitsPerSample, c.nJoinBits);
    EXPECT_NE(info.sMd5, std::string(32, '0'));
    const Bytes decoded = FlacDecodeRaw(out);
    EXPECT_EQ(decoded.size(), expected.size());
    EXPECT_TRUE(decoded == expected) << "the decoded samples differ from the join";
    EXPECT_EQ(info.nTotalSamples, decoded.size() / (c.nJoinBits / 8) / info.nChannels);
    const FlacSeekTable table = ReadFlacSeekTable(out);
    ASSERT_TRUE(table.bPresent);
    ASSERT_FALSE(table.points.empty());
    EXPECT_EQ(table.points.front().nSample, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, FlacTargetSource, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.szName); });

TEST(FlacTarget, TheSevenTagsAreVorbisCommentsMutagenAndFfprobeRead) {
  if (!HaveOracles()) GTEST_SKIP() << "needs the oracles";
  JoinHarness h;
  const std::string a = h.Tone("a.wav", kRate, 2, 16, 0.5);
  IAudioJoin& join = h.Join();
  join.JoinTo(JOIN_TO_FLAC);
  join.Tag_Artist("Ärtist");
  join.Tag_Album("Album = two");
  join.Tag_Title("Title");
  join.Tag_SongYear("1999");
  join.Tag_TrackNumber("7");
  join.Tag_Genre("Jazz");
  join.Tag_Comment("a comment");
  const std::string out = h.File("out.flac");
  h.JoinInto(out, {a, a});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const std::map<std::string, std::string> expected = {
      {"ARTIST", "Ärtist"}, {"ALBUM", "Album = two"}, {"TITLE", "Title"},      {"DATE", "1999"},
      {"TRACKNUMBER", "7"}, {"GENRE", "Jazz"},        {"COMMENT", "a comment"}};
  EXPECT_EQ(MutagenFlacTags(out), expected);
  for (const auto& [sKey, sValue] : expected)
    EXPECT_EQ(FfprobeTag(out, sKey == "TRACKNUMBER" ? "track" : sKey), sValue) << sKey;
}

// The join's width: 24 bits for FLAC alone, where its first input is wider
// than 16; later inputs are converted to the first one's width.
TEST(FlacTarget, AWideFirstInputMakesA24BitJoinThatLaterInputsAreWidenedTo) {
  if (!HaveOracles()) GTEST_SKIP() << "needs the oracles";
  JoinHarness h;
  const std::string wide = MusicLike(h, "wide.wav", 2, 24, 1.0);
  const std::string cd = MusicLike(h, "cd.wav", 2, 16, 1.0);
  const std::string byte = MusicLike(h, "byte.wav", 2, 8, 1.0);
  const std::string mp3 = Converted(h, "lame --quiet {in} {out}", cd, "cd.mp3");
  // Coded WAVs decode to 16 bits, which the converter widens.
  const std::string ima = Converted(h, "sox {in} -e ima-adpcm {out}", cd, "ima.wav");
  h.Join().JoinTo(JOIN_TO_FLAC);
  const Bytes expected =
      Concat({ExpectedJoin(h, {wide, cd, byte}, false, 24), ExpectedJoin(h, {mp3, ima}, true, 24)});
  const std::string out = h.File("out.flac");
  h.JoinInto(out, {wide, cd, byte, mp3, ima});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_EQ(ReadFlacStreamInfo(out).nBitsPerSample, 24u);
  EXPECT_TRUE(FlacDecodeRaw(out) == expected);

  // A 16-bit first input keeps the join at 16, and other targets stay at 16.
  struct WidthCase {
    eJoinTo eTarget;
    std::string first, later;
    const char* szExtension;
    const char* szProbed; // the width as ffprobe names it
  };
  const WidthCase cases[] = {{JOIN_TO_FLAC, cd, wide, "flac", "stream=bits_per_raw_sample"},
                             {JOIN_TO_APE, wide, cd, "ape", "stream=bits_per_raw_sample"},
                             {JOIN_TO_WAV, wide, cd, "wav", "stream=bits_per_sample"}};
  h.Join().SetAPE(1);
  h.Join().SetWAVVals(0, 0, 0);
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.szExtension);
    h.Join().JoinTo(c.eTarget);
    const std::string other = h.File(std::string("width.") + c.szExtension);
    h.JoinInto(other, {c.first, c.later});
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    EXPECT_EQ(FfprobeValue(other, c.szProbed), "16");
  }
}

// A file size limit part way: the file ends on its last whole frame, and
// STREAMINFO and the seek table say so.
TEST(FlacTarget, AFullDiskLeavesWholeFramesThatStreamInfoAndTheSeekTableDescribe) {
  if (!HaveOracles()) GTEST_SKIP() << "needs the oracles";
  JoinHarness h;
  const std::string a = MusicLike(h, "a.wav", 2, 16, 15.0);
  h.Join().JoinTo(JOIN_TO_FLAC);
  const std::string out = h.File("out.flac");
  h.JoinInto(out, {a, a});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  {
    // Past the first two seek points, short of the whole.
    ScopedFileSizeLimit limit(static_cast<uint64_t>(FileSizeOf(out)) * 3 / 4);
    h.JoinInto(out, {a, a});
  }
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 9: Can't encode audio"});
  EXPECT_EQ(h.recorder.ErrorDetails().front().sReason, "cannot write " + out + ": File too large");
  EXPECT_TRUE(FlacTestPasses(out, FlacMd5::kUnset));
  const FlacStreamInfo info = ReadFlacStreamInfo(out);
  const Bytes decoded = FlacDecodeRaw(out);
  const Bytes joined = Concat({FfmpegDecode(a), FfmpegDecode(a)});
  ASSERT_GT(decoded.size(), 0u);
  ASSERT_LT(decoded.size(), joined.size());
  EXPECT_TRUE(decoded == Slice(joined, 0, decoded.size()));
  EXPECT_EQ(info.nTotalSamples, decoded.size() / 4);
  // The samples that did not reach the disk were in the MD5.
  EXPECT_EQ(info.sMd5, std::string(32, '0'));
  EXPECT_GT(info.cbMinFrame, 0u);
  EXPECT_GE(info.cbMaxFrame, info.cbMinFrame);
  const FlacSeekTable table = ReadFlacSeekTable(out);
  ASSERT_GE(table.points.size(), 2u) << "a point every ten seconds";
  for (const FlacSeekPointLine& point : table.points) {
    EXPECT_LT(point.nSample, info.nTotalSamples);
    EXPECT_LT(point.cbOffset, static_cast<uint64_t>(FileSizeOf(out)));
  }
  EXPECT_EQ(FfmpegComplaints(out), "");
}

TEST(FlacTarget, TheFileReadWhileTheJoinRunsDecodesToItsLastFrame) {
  if (!HaveOracles()) GTEST_SKIP() << "needs the oracles";
  JoinHarness h;
  const std::string a = MusicLike(h, "a.wav", 2, 24, 4.0);
  h.Join().JoinTo(JOIN_TO_FLAC);
  const std::string out = h.File("out.flac"), copy = h.File("copy.flac");
  // What a join killed at that moment leaves.
  h.recorder.onProgress = [&](int32_t lTrack, int32_t) {
    if (lTrack == 2 && !PathExists(copy)) WriteFileBytes(copy, ReadFileBytes(out));
  };
  h.JoinInto(out, {a, a});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  ASSERT_TRUE(PathExists(copy));
  // STREAMINFO's totals are unknown until the end: read to the end of the file.
  EXPECT_EQ(ReadFlacStreamInfo(copy).nTotalSamples, 0u);
  EXPECT_TRUE(ReadFlacSeekTable(copy).points.empty()) << "placeholders only";
  EXPECT_TRUE(FlacTestPasses(copy, FlacMd5::kUnset));
  const Bytes decoded = FlacDecodeRaw(copy);
  const Bytes joined = Concat({FfmpegDecode(a, "s24le"), FfmpegDecode(a, "s24le")});
  EXPECT_GT(decoded.size(), FfmpegDecode(a, "s24le").size() / 2);
  ASSERT_LE(decoded.size(), joined.size());
  EXPECT_TRUE(decoded == Slice(joined, 0, decoded.size()));
  EXPECT_TRUE(FfmpegDecode(copy, "s24le") == decoded);
}

} // namespace flac_target
} // namespace
} // namespace trackfuse::test
