// Windows Media and MP3 files, and the WMA target, through the media
// service: what the component shows of tagged and damaged files, where a
// start inside a file lands, and the WMA the join writes as ffprobe and
// mediainfo read it. How each source joins is the join matrix's.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

using TagList = std::vector<std::pair<std::string, std::string>>;

// One encoding of the seek test. The name is kept apart from the extension because two encodings
// share "mp3", and it becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct MediaSource {
  const char* szName;
  const char* szExtension;
  const char* szCommand; // makes {out} from {in}
};

// GoogleTest finds this by argument lookup and prints the name where it would otherwise dump the
// struct's bytes.
void PrintTo(const MediaSource& s, std::ostream* os) { *os << s.szName; }

// What the component shows of a tagged file: its length and its tags.
class WindowsMediaInfo : public ::testing::Test {
protected:
  // A failed ASSERT leaves only this helper: the calling test goes on to its next file.
  void Expect(const std::string& path, int32_t lDurationMs, const TagList& expected) {
    SCOPED_TRACE(path);
    ASSERT_EQ(h.Join().OpenFile(path), 0);
    // The 60 ms leave room for codec padding: an MP3 frame of 1152 samples at 44100 Hz lasts about
    // 26 ms, a WMA block of 2048 about 46 ms.
    EXPECT_NEAR(h.Join().Info_Duration(), lDurationMs, 60);
    EXPECT_EQ(h.Join().Info_BitsPerSample(), 16);
    EXPECT_GT(h.Join().Info_Bitrate(), 0);
    const TagList tags = h.Join().Info_Tags();
    // Each expected pair must be present with both name and value; order is free and further tags
    // are allowed.
    for (const auto& tag : expected)
      EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end())
          << tag.first << "=" << tag.second;
    h.Join().CloseFile();
  }

  // Must stay declared before the tone, whose initializer already calls the harness.
  JoinHarness h;
  std::string tone = h.Tone("tone.wav", 44100, 2, 16, 2.0);
};

TEST_F(WindowsMediaInfo, LameId3TagsAndFfmpegAsfMetadataShowAsTags) {
  const std::string mp3 = h.File("tagged.mp3");
  // libavformat drops lame's UTF-16 comment frame; the ID3v1 tag carries it too.
  RunOrFail("lame --quiet --add-id3v2 --id3v2-utf16 --tt 'Tïtle Ω' --ta 'Ärtist' --tl Album "
            "--ty 2001 --tn 7 --tg Rock --tc 'A comment' " +
            Quote(tone) + " " + Quote(mp3));
  Expect(mp3, 2000,
         {{"title", "Tïtle Ω"},
          {"artist", "Ärtist"},
          {"album", "Album"},
          {"year", "2001"},
          {"tracknumber", "7"},
          {"genre", "Rock"},
          {"comment", "A comment"}});

  const std::string wma = h.File("tagged.wma");
  RunOrFail("ffmpeg -v error -nostdin -i " + Quote(tone) +
            " -c:a wmav2 -metadata title='Tïtle Ω' -metadata artist='Ärtist' -metadata "
            "album=Album -metadata genre=Rock -metadata track=7 -metadata comment='A comment' " +
            Quote(wma));
  // The names are the same as for the MP3, so ffmpeg's "track" is expected as "tracknumber". No
  // year is listed because the command writes none.
  Expect(wma, 2000,
         {{"title", "Tïtle Ω"},
          {"artist", "Ärtist"},
          {"album", "Album"},
          {"tracknumber", "7"},
          {"genre", "Rock"},
          {"comment", "A comment"}});
}

TEST_F(WindowsMediaInfo, DamagedAndForeignFilesAreRefused) {
  const std::string wma = h.File("good.wma");
  RunOrFail("ffmpeg -v error -nostdin -i " + Quote(tone) + " -c:a wmav2 " + Quote(wma));
  const Bytes whole = ReadFileBytes(wma);
  struct Case {
    const char* szName;
    Bytes bytes;
  };
  // Nothing at all, text under an audio extension, and the first 100 bytes of a good file, which
  // begin correctly but stop inside the header.
  const Case cases[] = {
      {"empty.wma", {}},
      {"text.mp3", Bytes(4000, 'x')},
      {"half-a-header.wma", Slice(whole, 0, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    WriteFileBytes(h.File(c.szName), c.bytes);
    EXPECT_NE(h.Join().OpenFile(h.File(c.szName)), 0);
  }
  // Cut short, a file still joins as far as it goes.
  const std::string cut = h.File("cut.wma");
  WriteFileBytes(cut, Slice(whole, 0, whole.size() / 2));
  h.Join().JoinTo(JOIN_TO_WAV);
  h.JoinInto(h.File("out.wav"), {cut, tone});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  // More data than the tone alone proves that audio from the cut file came through. How much is
  // left open, since it depends on where the cut falls.
  EXPECT_GT(WavDataChunk(h.File("out.wav")).size(), WavDataChunk(tone).size());
}

// A 60-second sweep: where an entry starts shows in which tone it starts with.
class WindowsMediaSeek : public ::testing::TestWithParam<MediaSource> {};

TEST_P(WindowsMediaSeek, StartThirtySecondsInLandsWithinFiftyMilliseconds) {
  // The sweep, the reference decode and the joined WAV share this rate, so a sample index converts
  // directly to a time in each of them.
  constexpr uint32_t kRate = 22050;
  JoinHarness h;
  const std::string sweep = h.File("sweep.wav");
  RunOrFail("sox -q -n -r 22050 -c 1 -b 16 " + Quote(sweep) + " synth 60 sine 100-4000 gain -3");
  const std::string source = h.File(std::string("sweep.") + GetParam().szExtension);
  RunOrFail(ExpandCommand(GetParam().szCommand, sweep, source));
  const std::vector<int16_t> whole = Samples16(FfmpegDecode(source));
  // The comparison below reads the reference up to 30.9 s, so a shorter decode has to stop the
  // test here.
  ASSERT_GT(whole.size(), size_t{31} * kRate);

  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(kRate, 1, 16);
  h.Join().AudioFilesClear();
  // Start and length are in seconds here, unlike AudioFilesAddMs: one second from 30 s on.
  h.Join().AudioFilesAdd(source, 30, 1);
  // The -1 values take the whole file. This second entry is needed because single-entry joins are
  // off by default.
  h.Join().AudioFilesAdd(h.Tone("end.wav", kRate, 1, 16, 0.1), -1, -1);
  h.Join().Destination(h.File("out.wav"));
  h.RunJoin();
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const std::vector<int16_t> joined = Samples16(WavDataChunk(h.File("out.wav")));
  // Half a second, 11025 samples, stays well inside the one-second entry, so the closing tone
  // cannot enter the match.
  const std::vector<int16_t> head(joined.begin(), joined.begin() + kRate / 2);

  // ffmpeg's decode from 100 ms before 30 s: the lag that matches says
  // where the entry began.
  const size_t from = 30 * kRate - kRate / 10;
  const std::vector<int16_t> around(whole.begin() + static_cast<std::ptrdiff_t>(from),
                                    whole.begin() + static_cast<std::ptrdiff_t>(from + kRate));
  // Lags up to 4410 samples let the start be found from 29.9 s to 30.1 s. The head at the largest
  // lag ends at sample 15435, inside the 22050 of the reference window.
  const LagMatch match = BestLag(head, around, kRate / 5);
  // A lag means something only if the sweep really matches there, so the correlation is checked as
  // well.
  EXPECT_GT(match.correlation, 0.9);
  // The window begins at sample 659295. A lag of 2205 gives 661500 / 22050 = 30 s, an offset of 0
  // ms; a lag of 3000 gives about 36 ms late.
  const double dOffsetMs = (static_cast<double>(from + match.lag) / kRate - 30.0) * 1000.0;
  EXPECT_LE(std::abs(dOffsetMs), 50.0) << dOffsetMs << " ms from 30 s";
}

// Variable bitrate gets its own case because byte position is then not proportional to time, so a
// start computed from an average rate can miss.
const MediaSource kSweeps[] = {
    {"wma", "wma", "ffmpeg -v error -nostdin -i {in} -c:a wmav2 {out}"},
    {"mp3_cbr", "mp3", "lame --quiet -b 64 {in} {out}"},
    {"mp3_vbr", "mp3", "lame --quiet -V 5 {in} {out}"},
};

INSTANTIATE_TEST_SUITE_P(Files, WindowsMediaSeek, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return std::string(info.param.szName); });

// The WMA target, with the codec format that fits the sources.
class WmaTarget : public ::testing::Test {
protected:
  // The first format of codec 0 whose description names the rate and channels.
  int32_t FormatNamed(const std::string& sRateAndChannels) {
    // Formats are looked up by their description, so the tests do not depend on the order in which
    // the codec lists them.
    const std::vector<std::string> formats = h.Join().WMACodecFormats(0);
    for (size_t i = 0; i < formats.size(); ++i)
      if (formats[i].find(sRateAndChannels) != std::string::npos) return static_cast<int32_t>(i);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and index 0 lets the test run on.
    ADD_FAILURE() << "no format with " << sRateAndChannels;
    return 0;
  }

  JoinHarness h;
  // Together the two tones last 1.0 s, the duration the tests expect of the WMA.
  std::string a = h.Tone("a.wav", 44100, 2, 16, 0.6), b = h.Tone("b.wav", 44100, 2, 16, 0.4);
  std::string out = h.File("out.wma");
};

TEST_F(WmaTarget, JoinsIntoAsfThatFfprobeAndMediainfoRead) {
  ASSERT_GT(h.Join().WMACodecsX(), 0);
  // The count, the lists and the lookups by index must agree. This one is an ASSERT because the
  // next lines index into the lists.
  ASSERT_EQ(h.Join().WMACodecs().size(), static_cast<size_t>(h.Join().WMACodecsX()));
  EXPECT_EQ(h.Join().WMACodecXVal(0), h.Join().WMACodecs()[0]);
  EXPECT_EQ(h.Join().WMACodecFormatXVal(0, 1), h.Join().WMACodecFormats(0)[1]);
  // A format has to be selected before the join starts; without one it ends in Error 6, as the
  // last test shows.
  ASSERT_TRUE(IsTrue(h.Join().SetWMAVals(0, FormatNamed("44 kHz, stereo"))));
  h.Join().JoinTo(JOIN_TO_WMA);
  h.Join().Tag_Title("Tïtle Ω");
  h.Join().Tag_Artist("Ärtist");
  h.Join().Tag_Album("Album");
  h.Join().Tag_SongYear("2001");
  h.Join().Tag_TrackNumber("7");
  h.Join().Tag_Genre("Rock");
  h.Join().Tag_Comment("A comment");
  h.JoinInto(out, {a, b});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});

  const ProbedStream probed = Ffprobe(out);
  EXPECT_EQ(probed.codec, "wmav2");
  EXPECT_EQ(probed.sampleRate, 44100u);
  EXPECT_EQ(probed.channels, 2);
  // One packet of 2048 frames, and the last frame's padding.
  EXPECT_NEAR(probed.durationSeconds, 1.0, 2 * 2048.0 / 44100);
  const std::map<std::string, std::string> ffprobeTags = {
      {"title", "Tïtle Ω"}, {"artist", "Ärtist"}, {"album", "Album"},
      {"track", "7"},       {"genre", "Rock"},    {"comment", "A comment"}};
  for (const auto& [key, value] : ffprobeTags)
    EXPECT_EQ(FfprobeTag(out, key), value) << key;
  // The year is checked apart from the map because ffprobe shows it under the ASF attribute's own
  // name.
  EXPECT_EQ(FfprobeTag(out, "WM/Year"), "2001");

  // A second, independent reader with its own field names: the artist is read as Performer, the
  // year as Recorded_Date.
  const std::map<std::string, std::string> mediainfoFields = {
      {"Title", "Tïtle Ω"},      {"Performer", "Ärtist"}, {"Album", "Album"},
      {"Recorded_Date", "2001"}, {"Track_Position", "7"}, {"Genre", "Rock"},
      {"Comment", "A comment"}};
  for (const auto& [key, value] : mediainfoFields)
    EXPECT_EQ(MediainfoValue(out, "General", key), value) << key;
}

TEST_F(WmaTarget, ConvertsToAFormatOfAnotherRateAndChannelCount) {
  // The selected format, not the sources, decides the rate and channels of the output: 44100 Hz
  // stereo goes in, 22050 Hz mono comes out.
  ASSERT_TRUE(IsTrue(h.Join().SetWMAVals(0, FormatNamed("22 kHz, mono"))));
  h.Join().JoinTo(JOIN_TO_WMA);
  h.JoinInto(out, {a, b});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const ProbedStream probed = Ffprobe(out);
  EXPECT_EQ(probed.sampleRate, 22050u);
  EXPECT_EQ(probed.channels, 1);
  EXPECT_NEAR(probed.durationSeconds, 1.0, 2 * 2048.0 / 22050);
  // The first source is brought to the output's rate and channel count, so samples can be compared
  // one to one. The 4096 passed below bounds the lag, leaving room for the codec's delay.
  const Bytes input = FfmpegDecode(a, "s16le", 22050, 1);
  EXPECT_GT(BestLagCorrelation(Samples16(input), Samples16(FfmpegDecode(out)), 4096), 0.9);
}

TEST_F(WmaTarget, StudioAndSurroundSourcesJoinIntoAStereoFormat) {
  const std::string studio = h.Tone("studio.wav", 96000, 2, 24, 0.5);
  const std::string flac = h.File("studio.flac");
  RunOrFail("flac -s -f " + Quote(studio) + " -o " + Quote(flac));
  const std::string surround = h.Tone("surround.wav", 48000, 6, 16, 0.5);
  // Selected once for both passes of the loop, so the second join also relies on the selection
  // outlasting the first.
  ASSERT_TRUE(IsTrue(h.Join().SetWMAVals(0, FormatNamed("44 kHz, stereo"))));
  h.Join().JoinTo(JOIN_TO_WMA);
  // Either one first: the join's PCM is then 96 kHz stereo, or 48 kHz in six
  // channels.
  for (const auto& entries : {std::vector<std::string>{flac, surround}, {surround, flac}}) {
    SCOPED_TRACE(entries.front());
    h.JoinInto(out, entries);
    ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    const ProbedStream probed = Ffprobe(out);
    EXPECT_EQ(probed.sampleRate, 44100u);
    EXPECT_EQ(probed.channels, 2);
    EXPECT_NEAR(probed.durationSeconds, 1.0, 2 * 2048.0 / 44100);
  }
}

TEST_F(WmaTarget, AnExistingFileKeepsItsModeAndADeviceNodeIsNeverRemoved) {
  ASSERT_TRUE(IsTrue(h.Join().SetWMAVals(0, FormatNamed("44 kHz, stereo"))));
  h.Join().JoinTo(JOIN_TO_WMA);
  WriteFileBytes(out, Bytes(100, 'x'));
  // A mode that differs from the 0644 a new file gets under the common umask 022, so a file
  // deleted and created again would show.
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  h.JoinInto(out, {a, b});
  ASSERT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  // The old 100 bytes are no audio, so a duration of one second shows that the content was
  // replaced while the mode stayed.
  EXPECT_NEAR(Ffprobe(out).durationSeconds, 1.0, 2 * 2048.0 / 44100);
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A twin of /dev/full: every write fails, and the node stays.
  const std::string node = h.File("full.wma");
  // Creating a device node needs privileges. Without them the test is reported as skipped, though
  // the checks above have already run.
  if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
    GTEST_SKIP() << "mknod refused: the device node is not tried";
  h.JoinInto(node, {a, b});
  const std::vector<std::string> outcomes = h.recorder.Outcomes();
  ASSERT_FALSE(outcomes.empty());
  EXPECT_EQ(outcomes.front().rfind("Error", 0), 0u) << outcomes.front();
  // The failed writes must not be followed by a success report.
  EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "Done"), 0);
  ASSERT_EQ(stat(node.c_str(), &st), 0);
  // Still a character device: the cleanup after the error neither removed the node nor put a
  // regular file in its place.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(WmaTarget, RefusedIndicesKeepTheSelectionAndNoSelectionCannotStart) {
  h.Join().JoinTo(JOIN_TO_WMA);
  h.JoinInto(out, {a, b});
  EXPECT_EQ(h.recorder.Outcomes(),
            std::vector<std::string>{"Error 6: Can't init formats conversion"});
  EXPECT_FALSE(PathExists(out));

  // Valid indices run from 0 to the count less one, so the count itself is the first one past the
  // end. The codec count is tried the same way below.
  const int32_t cFormats = h.Join().WMACodecsFormatsX(0);
  EXPECT_FALSE(IsTrue(h.Join().SetWMAVals(0, cFormats)));
  EXPECT_FALSE(IsTrue(h.Join().SetWMAVals(-1, 0)));
  EXPECT_FALSE(IsTrue(h.Join().SetWMAVals(h.Join().WMACodecsX(), 0)));
  // Codec index first, then format index, the same pair SetWMAVals takes as two arguments.
  WMA_Properties props{0, FormatNamed("44 kHz, stereo")};
  EXPECT_TRUE(IsTrue(h.Join().SetWMA(props)));
  // Refused after a valid selection: the join that follows must still succeed at 44100 Hz, which
  // shows that the earlier choice was kept.
  EXPECT_FALSE(IsTrue(h.Join().SetWMAVals(0, -1)));
  h.JoinInto(out, {a, b});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_EQ(Ffprobe(out).sampleRate, 44100u);
}

} // namespace
} // namespace trackfuse::test
