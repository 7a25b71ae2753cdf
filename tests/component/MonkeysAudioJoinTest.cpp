// Monkey's Audio sources and the APE target through the codec library: files
// jmac made join sample for sample; the APE the join writes decodes in jmac
// to exactly its sources, carries its tag, and a cancelled one decodes too;
// a join that fails or is killed part way leaves the frames written, and
// nothing it did not create is removed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "tests/component/JoinHarness.h"
#include "tests/support/ApeFiles.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// One row fixes the format of the source, of the plain WAVs around it and of the join itself, so
// no conversion can touch the samples and a byte comparison is fair.
struct ApeSource {
  int nLevel; // jmac's 1 (fast) .. 5 (insane)
  uint32_t nRate;
  uint16_t nChannels;
  uint16_t nBits;
  double seconds;
};

// Also supplies the test names below, so it may write just letters, digits and underscores, which
// is what gtest accepts there: {2, 22050, 1, 8, 1.0} gives c2_22050_1ch_8bit.
void PrintTo(const ApeSource& s, std::ostream* os) {
  *os << "c" << s.nLevel << "_" << s.nRate << "_" << s.nChannels << "ch_" << s.nBits << "bit";
}

// A sox tone over noise, as a WAV jmac takes (plain PCM).
std::string MusicLike(const JoinHarness& h, const std::string& name, uint32_t nRate,
                      uint16_t nChannels, uint16_t nBits, double seconds) {
  // Two inner sox processes pipe noise and plucked strings into an outer one that mixes them. The
  // volumes 0.1 and 0.7 add up to 0.8, which keeps the sum below full scale, and wavpcm forces the
  // plain header even where sox would choose the extensible one.
  const std::string path = h.File(name);
  RunOrFail("sox -q -m -v 0.1 \"|sox -n -r " + std::to_string(nRate) + " -c " +
            std::to_string(nChannels) + " -p synth " + std::to_string(seconds) +
            " pinknoise\" -v 0.7 \"|sox -n -r " + std::to_string(nRate) + " -c " +
            std::to_string(nChannels) + " -p synth " + std::to_string(seconds) +
            " pluck 220 pluck 330\" -t wavpcm -b " + std::to_string(nBits) + " " + Quote(path));
  return path;
}

// A little-endian word of an APE file: at 64 the frames its header counts,
// at 76 + 4 i the file offset of frame i.
uint32_t ApeWordAt(const std::string& sPath, std::streamoff offset) {
  // A file that is missing or ends before the offset yields 0, since the buffer starts zeroed and
  // the stream state is not checked. The progress callback further down relies on this when it
  // polls an output that may not exist yet.
  std::ifstream in(sPath, std::ios::binary);
  uint8_t b[4] = {};
  in.seekg(offset).read(reinterpret_cast<char*>(b), 4);
  // The top byte is widened to unsigned first, because as an int a value of 128 or more would be
  // shifted into the sign bit.
  return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
}

// The APE tag as mutagen (python3-mutagen, Debian's python) reads it: per
// item its key and its values, "Key=a|b" with a value count. Debian's
// python, where the package installs the module.
std::vector<std::string> MutagenApeItems(const std::string& sPath) {
  // Iterating a text value splits it at zero bytes, so a value with a zero byte after it shows as
  // two, the second empty. The bytes go out as UTF-8 past Python's text layer, so the locale
  // cannot change them.
  static const char kScript[] = "import sys, mutagen.apev2\n"
                                "for k, v in mutagen.apev2.APEv2(sys.argv[1]).items():\n"
                                "    values = list(v)\n"
                                "    line = '%s=%s (%d)\\n' % (k, '|'.join(values), len(values))\n"
                                "    sys.stdout.buffer.write(line.encode('utf-8'))\n";
  return Lines(RunOrFail("/usr/bin/python3 -c " + Quote(kScript) + " " + Quote(sPath)));
}

// The file with its APE tag replaced by one in the layout this system wrote
// before: every value followed by a zero byte, the track under TrackNumber.
void WriteOldStyleTag(const std::string& sPath,
                      const std::vector<std::pair<std::string, std::string>>& items) {
  const auto le32 = [](Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  Bytes file = ReadFileBytes(sPath);
  ASSERT_GE(file.size(), 32u);
  // An APE tag ends in a 32-byte footer: the mark in bytes 0 to 7, the version at 8, the tag size
  // at 12, the item count at 16 and the flags at 20.
  const uint8_t* footer = file.data() + file.size() - 32;
  ASSERT_EQ(std::string(footer, footer + 8), "APETAGEX");
  // The size counts the items and the footer, so this cuts the whole tag when it has no header of
  // its own. The footer pointer looks into the file's buffer and must not be used after the
  // resize.
  file.resize(file.size() - (footer[12] | footer[13] << 8 | footer[14] << 16));
  Bytes tag;
  // An item is its value size, its flags (0 for UTF-8 text), the key, a zero byte and the value.
  // The closing zero is counted in the size: TrackNumber with "7" has size 2 and takes 4 + 4 + 11
  // + 1 + 2 = 22 bytes.
  for (const auto& [key, value] : items) {
    le32(tag, static_cast<uint32_t>(value.size() + 1));
    le32(tag, 0);
    tag.insert(tag.end(), key.begin(), key.end());
    tag.push_back(0);
    tag.insert(tag.end(), value.begin(), value.end());
    tag.push_back(0);
  }
  const uint32_t cbTag = static_cast<uint32_t>(tag.size() + 32);
  for (char c : std::string("APETAGEX"))
    tag.push_back(static_cast<uint8_t>(c));
  // Version, size, item count, flags and two reserved words: with the 8-byte mark they make up the
  // 32 bytes already added to the size above.
  for (uint32_t v : {1000u, cbTag, static_cast<uint32_t>(items.size()), 0u, 0u, 0u})
    le32(tag, v);
  file.insert(file.end(), tag.begin(), tag.end());
  WriteFileBytes(sPath, file);
}

// Returns the file type bits along with the permissions, so callers mask with 07777 or use the
// S_IS macros. When stat fails the test is marked failed and the result is 0.
mode_t ModeOf(const std::string& sPath) {
  struct stat st {};
  EXPECT_EQ(::stat(sPath.c_str(), &st), 0) << sPath;
  return st.st_mode;
}

class MonkeysAudioSourceJoin : public ::testing::TestWithParam<ApeSource> {};

// The APE sits between two plain WAVs, so a sample lost or added at either of its edges shifts
// what follows and shows in the comparison. The expected music comes from the WAV that jmac was
// given, not from another decoder.
TEST_P(MonkeysAudioSourceJoin, JmacFilesJoinSampleForSample) {
  const ApeSource& s = GetParam();
  JoinHarness h;
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(s.nRate, s.nChannels, s.nBits);
  const std::string pcm = h.Tone("pcm.wav", s.nRate, s.nChannels, s.nBits, 0.2);
  const std::string wav = MusicLike(h, "music.wav", s.nRate, s.nChannels, s.nBits, s.seconds);
  const std::string ape = h.File("music.ape");
  ASSERT_TRUE(JmacCompress(wav, ape, s.nLevel));

  const std::string out = h.File("out.wav");
  h.JoinInto(out, {pcm, ape, pcm});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const Bytes plain = WavDataChunk(pcm), music = WavDataChunk(wav);
  EXPECT_TRUE(WavDataChunk(out) == Concat({plain, music, plain}));
}

// Five levels at one format, then other rates, mono and 8 bits. Test names leave out the length,
// so two rows that differ in seconds alone would clash and gtest would refuse the suite.
const ApeSource kApeSources[] = {
    {1, 44100, 2, 16, 1.0},
    {2, 44100, 2, 16, 1.0},
    {3, 44100, 2, 16, 1.0},
    {4, 44100, 2, 16, 1.0},
    {5, 44100, 2, 16, 1.0},
    {2, 22050, 1, 8, 1.0},
    {4, 48000, 1, 16, 1.0},
    {5, 8000, 2, 8, 1.0},
    // FFmpeg decodes this one wrongly from about 1.6 s on.
    {5, 22050, 1, 16, 3.0},
};

INSTANTIATE_TEST_SUITE_P(Levels, MonkeysAudioSourceJoin, ::testing::ValuesIn(kApeSources),
                         [](const auto& info) {
                           std::ostringstream name;
                           PrintTo(info.param, &name);
                           return name.str();
                         });

class MonkeysAudioTarget : public ::testing::Test {
protected:
  MonkeysAudioTarget() {
    h.Join().JoinTo(JOIN_TO_APE);
    h.Join().SetAPE(1);
  }
  JoinHarness h;
  // Must stay declared after the harness, whose File call initialises it.
  std::string out = h.File("out.ape");
};

TEST_F(MonkeysAudioTarget, WritesFilesJmacDecodesToTheSources) {
  struct Layout {
    uint32_t nRate;
    uint16_t nChannels;
    uint16_t nBits;
  };
  // Both layouts write to the same output path, so the second pass also joins over a longer file
  // that is already there.
  for (const Layout& l : {Layout{44100, 2, 16}, Layout{22050, 1, 8}}) {
    SCOPED_TRACE(std::to_string(l.nChannels) + " channels, " + std::to_string(l.nBits) + " bits");
    const std::string a = MusicLike(h, "a.wav", l.nRate, l.nChannels, l.nBits, 1.5);
    const std::string b = MusicLike(h, "b.wav", l.nRate, l.nChannels, l.nBits, 0.7);
    h.JoinInto(out, {a, b});
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    EXPECT_TRUE(JmacVerify(out));
    const std::string back = h.File("back.wav");
    // Without this, the file decoded for the first layout would still be there in the second pass.
    std::remove(back.c_str());
    ASSERT_TRUE(JmacDecompress(out, back));
    EXPECT_TRUE(WavDataChunk(back) == Concat({WavDataChunk(a), WavDataChunk(b)}));
  }
}

TEST_F(MonkeysAudioTarget, WiderSourcesComeAs16Bit) {
  const std::string a = h.Tone("a.wav", 48000, 2, 24, 0.5);
  h.JoinInto(out, {a, a});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  ASSERT_EQ(h.Join().OpenFile(out), 0);
  EXPECT_EQ(h.Join().Info_BitsPerSample(), 16);
  EXPECT_EQ(h.Join().Info_Samplerate(), 48000);
  // Two half-second sources make 1000 ms.
  EXPECT_NEAR(h.Join().Info_Duration(), 1000, 1);
  h.Join().CloseFile();
}

TEST_F(MonkeysAudioTarget, TheTagCarriesTheSevenTexts) {
  h.Join().Tag_Artist("Ärtist");
  h.Join().Tag_Album("The Album");
  h.Join().Tag_Title("A Title");
  h.Join().Tag_SongYear("2026");
  h.Join().Tag_Genre("Rock");
  h.Join().Tag_TrackNumber("7");
  h.Join().Tag_Comment("A comment");
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.3);
  h.JoinInto(out, {a, a});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});

  std::map<std::string, std::string> probed;
  for (const std::string& line : Lines(RunOrFail(
           "ffprobe -v error -show_entries format_tags -of default=nw=1 " + Quote(out)))) {
    // For "TAG:Year=2026" the sign is at 8, so the key is the 4 characters from 4 on and the value
    // starts at 9. Splitting at the first sign leaves later ones in the value.
    const size_t eq = line.find('=');
    if (line.rfind("TAG:", 0) == 0 && eq != std::string::npos)
      probed[line.substr(4, eq - 4)] = line.substr(eq + 1);
  }
  EXPECT_EQ(probed, (std::map<std::string, std::string>{{"Artist", "Ärtist"},
                                                        {"Album", "The Album"},
                                                        {"Title", "A Title"},
                                                        {"Year", "2026"},
                                                        {"Genre", "Rock"},
                                                        {"Track", "7"},
                                                        {"Comment", "A comment"}}));
  // One value an item, under the keys common readers show.
  EXPECT_EQ(MutagenApeItems(out),
            (std::vector<std::string>{"Artist=Ärtist (1)", "Album=The Album (1)",
                                      "Title=A Title (1)", "Year=2026 (1)", "Genre=Rock (1)",
                                      "Track=7 (1)", "Comment=A comment (1)"}));

  // The component reads its own tag back, and one this system wrote before,
  // under the same names.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Artist", "Ärtist"}, {"Album", "The Album"}, {"Title", "A Title"},    {"Year", "2026"},
      {"Genre", "Rock"},    {"TrackNumber", "7"},   {"Comment", "A comment"}};
  const std::string old = h.File("old.ape");
  WriteFileBytes(old, ReadFileBytes(out));
  WriteOldStyleTag(old, expected);
  // Proves that the helper really produced the old layout. Otherwise the loop below could read the
  // new layout twice and still pass.
  EXPECT_EQ(MutagenApeItems(old)[5], "TrackNumber=7| (2)") << "the layout read as it was";
  for (const std::string& path : {out, old}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(h.Join().OpenFile(path), 0);
    // One list serves both files although the new one stores the number under Track: the component
    // must report it as TrackNumber, and without the old layout's closing zero bytes.
    EXPECT_EQ(h.Join().Info_Tags(), expected);
    h.Join().CloseFile();
  }
}

TEST_F(MonkeysAudioTarget, AShortJoinIsAsSmallAsJmacsFileOfTheSameAudio) {
  const std::string a = MusicLike(h, "a.wav", 44100, 2, 16, 3.0);
  const std::string b = MusicLike(h, "b.wav", 44100, 2, 16, 2.0);
  h.JoinInto(out, {a, b});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const Bytes joined = Concat({WavDataChunk(a), WavDataChunk(b)});
  const std::string wav = h.File("joined.wav");
  RunOrFail("sox " + Quote(a) + " " + Quote(b) + " " + Quote(wav));
  // The size comparison means something only if jmac is given exactly the samples that the join
  // encoded.
  ASSERT_TRUE(WavDataChunk(wav) == joined);
  const std::string theirs = h.File("jmac.ape");
  ASSERT_TRUE(JmacCompress(wav, theirs, 2000));

  EXPECT_TRUE(JmacVerify(out));
  const std::string back = h.File("back.wav");
  ASSERT_TRUE(JmacDecompress(out, back));
  EXPECT_TRUE(WavDataChunk(back) == joined);
  EXPECT_TRUE(FfmpegDecode(out) == joined);
  // Our file carries a tag of seven empty texts (132 bytes) that jmac's lacks.
  const int64_t cbOurs = FileSizeOf(out) - 132, cbTheirs = FileSizeOf(theirs);
  // The 132 bytes are seven items of 4 + 4 + 1 bytes, 37 letters of keys and the 32-byte footer:
  // 63 + 37 + 32. Beyond that, half a percent more than jmac's file is allowed.
  EXPECT_LE(cbOurs, cbTheirs + cbTheirs / 200) << "jmac: " << cbTheirs;
}

TEST_F(MonkeysAudioTarget, ACancelledJoinLeavesAFileThatDecodes) {
  const std::string a = MusicLike(h, "a.wav", 44100, 2, 16, 1.0);
  const std::string b = MusicLike(h, "b.wav", 44100, 2, 16, 8.0);
  h.Join().AudioFilesClear();
  h.Join().AudioFilesAdd(a, -1, -1);
  h.Join().AudioFilesAdd(b, -1, -1);
  h.Join().Destination(out);
  h.recorder.events.clear();
  // Tracks count from 1, so this cancels from inside the callback once 1.6 of the second file's 8
  // seconds are reported. It may call Cancel again if more reports arrive before the join stops.
  h.recorder.onProgress = [&](int32_t lTrack, int32_t lPercent) {
    if (lTrack == 2 && lPercent >= 20) h.Join().Cancel();
  };
  h.RunJoin();
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Aborted"});
  EXPECT_TRUE(JmacVerify(out));
  const std::string back = h.File("back.wav");
  ASSERT_TRUE(JmacDecompress(out, back));
  const Bytes decoded = WavDataChunk(back), joined = Concat({WavDataChunk(a), WavDataChunk(b)});
  // Where the cut falls depends on when the cancel takes effect, so the length is only bounded:
  // past the first file's 1 second, short of all 9. What is there must be an exact beginning of
  // the joined audio.
  EXPECT_GT(decoded.size(), WavDataChunk(a).size());
  EXPECT_LT(decoded.size(), joined.size());
  EXPECT_TRUE(decoded == Slice(joined, 0, decoded.size()));
}

TEST_F(MonkeysAudioTarget, AWriteThatFailsPartWayLeavesTheFramesBeforeItAndOneError) {
  const std::string a = MusicLike(h, "a.wav", 44100, 2, 16, 9.0);
  const std::string b = MusicLike(h, "b.wav", 44100, 2, 16, 9.0);
  const Bytes joined = Concat({WavDataChunk(a), WavDataChunk(b)});
  h.JoinInto(out, {a, b});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  // This first, complete join is there to measure. With three frames, the words at 80 and 84 are
  // the starts of the second and third, and their mean lies in the middle of the second: starts of
  // 600000 and 1000000 would give a limit of 800000. The second join encodes the same audio, so
  // its frames fall at the same offsets.
  ASSERT_EQ(ApeWordAt(out, 64), 3u) << "three frames";
  // Room for the first frame and half of the second; the file was there.
  const uint64_t cbLimit = (uint64_t(ApeWordAt(out, 80)) + ApeWordAt(out, 84)) / 2;
  // An unusual mode, so that a file removed and created anew would be unlikely to end up with it;
  // the last check looks for it.
  ASSERT_EQ(::chmod(out.c_str(), 0604), 0);
  {
    // The inner scope lifts the limit before the read-back below.
    ScopedFileSizeLimit limit(cbLimit);
    h.JoinInto(out, {a, b});
  }
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 9: Can't encode audio"});
  EXPECT_EQ(h.recorder.ErrorDetails().at(0).sReason, "cannot write " + out + ": File too large");
  const ApeReadBack back = ReadBackApe(out, h.File("back"));
  EXPECT_EQ(back.nFrames, 1u);
  EXPECT_TRUE(back.bSizesMatchFile) << "the part of the second frame is cut off";
  // The frame count checked above keeps this from passing on empty audio.
  EXPECT_TRUE(back.pcm == Slice(joined, 0, back.pcm.size()));
  EXPECT_EQ(ModeOf(out) & 07777, 0604u);
}

TEST_F(MonkeysAudioTarget, TheFileReadWhileTheJoinRunsHoldsTheFramesItCounts) {
  const std::string a = MusicLike(h, "a.wav", 44100, 2, 16, 9.0);
  const std::string b = MusicLike(h, "b.wav", 44100, 2, 16, 9.0);
  const std::string copy = h.File("copy.ape");
  // What a join killed at that moment leaves.
  h.recorder.onProgress = [&](int32_t, int32_t) {
    // The frame count in the header is polled at each report, and the first moment it reads 2 is
    // copied; the existence check keeps later reports from replacing that copy. If the count were
    // written only at the end, no copy would be made and the read-back would fail.
    if (!PathExists(copy) && ApeWordAt(out, 64) == 2) WriteFileBytes(copy, ReadFileBytes(out));
  };
  h.JoinInto(out, {a, b});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const ApeReadBack back = ReadBackApe(copy, h.File("back"));
  EXPECT_EQ(back.nFrames, 2u);
  EXPECT_TRUE(back.bSizesMatchFile);
  EXPECT_TRUE(back.pcm == Slice(Concat({WavDataChunk(a), WavDataChunk(b)}), 0, back.pcm.size()));
}

TEST_F(MonkeysAudioTarget, AnOutputThatCannotBeStartedIsOneErrorWithTheSystemsReason) {
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 0.5);
  const std::string device = h.File("full.ape"), inMissing = h.File("missing/out.ape");
  // Takes nothing, as /dev/full; it needs the right to make devices.
  const bool bDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  // The two fail at different steps, the folder when the file is created and the device at the
  // first write. Both must still be reported as a failed start, Error 6, and not as the Error 9 of
  // a write that fails later.
  const struct {
    const char* what;
    std::string path, sReason;
  } cases[] = {
      {"in a missing folder", inMissing,
       "cannot create " + inMissing + ": No such file or directory"},
      {"a device that is full", device, "cannot write " + device + ": No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Passes over one case instead of skipping the test here, so the missing folder is checked
    // even without the right to make devices.
    if (c.path == device && !bDevice) continue;
    h.JoinInto(c.path, {a, a});
    EXPECT_EQ(h.recorder.Outcomes(),
              std::vector<std::string>{"Error 6: Can't init formats conversion"});
    EXPECT_EQ(h.recorder.ErrorDetails().at(0).sReason, c.sReason);
  }
  EXPECT_FALSE(PathExists(inMissing));
  if (!bDevice) GTEST_SKIP() << "mknod refused: no device to write to";
  // Reached only when the device was made, since the skip above returns. A join that deleted its
  // failed output, or put a regular file in its place, would fail here.
  EXPECT_TRUE(S_ISCHR(ModeOf(device))) << "never removed";
}

} // namespace
} // namespace trackfuse::test
