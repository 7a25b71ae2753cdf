// `trackfuse info`: what it reads from sox-made files, as JSON that a real
// JSON parser accepts whatever bytes the names hold, and as text.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/CliRun.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Parses every line of stdin as JSON; argv holds the paths expected in order
// (bytes that are not UTF-8 expected as U+FFFD). One line of facts per object.
constexpr const char* kCheckJson = R"PY(
import json, sys
want = [p.encode('utf-8', 'surrogateescape').decode('utf-8', 'replace') for p in sys.argv[1:]]
lines = [l for l in sys.stdin.read().split('\n') if l]
print(len(lines))
for line, path in zip(lines, want):
    o = json.loads(line)
    tags_ok = all(isinstance(o[k], dict) and all(isinstance(v, str) for v in o[k].values())
                  for k in ('tags', 'raw'))
    print(o['path'] == path, ','.join(sorted(o)), o['samplerate'], o['channels'], o['bits'],
          o['bitrate'], o['duration_ms'], tags_ok)
)PY";

// How info and join report a file that does not open.
std::string NotReadLine(const std::string& sPath, const std::string& sReason) {
  return "trackfuse: error 1: Can't open source file: " + sPath + " (" + sReason + ")\n";
}

class InfoCommand : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("python3"));
  }
  TempDir dir;
};

TEST_F(InfoCommand, JsonParsesAndGoesOnAfterAFileThatDoesNotOpen) {
  std::string a = dir.File("a.wav"), mono = dir.File("mono.wav");
  MakeTone(a, 44100, 2, 16, 1, 440);
  MakeTone(mono, 22050, 1, 8, 2, 440);
  // Quotes, backslash, control characters and bytes that are not UTF-8.
  std::string odd = dir.File("odd \"q\" \\ \xff \xe2\x82x \t\x01\n.wav");
  std::filesystem::copy_file(a, odd);

  CliResult r = RunCli("info --json " + QuoteAll({a, dir.File("missing.wav"), mono, odd}));
  EXPECT_EQ(r.exitCode, 1);

  std::string json = dir.File("info.json");
  WriteFileBytes(json, Bytes(r.stdoutText.begin(), r.stdoutText.end()));
  std::string facts = RunOrFail("python3 -c " + Quote(kCheckJson) + " " + QuoteAll({a, mono, odd}) +
                                " < " + Quote(json));
  const char* keys = "bitrate,bits,channels,duration_ms,path,raw,samplerate,tags";
  EXPECT_EQ(facts, std::string("3\n") + "True " + keys + " 44100 2 16 1411200 1000 True\n" +
                       "True " + keys + " 22050 1 8 176400 2000 True\n" + "True " + keys +
                       " 44100 2 16 1411200 1000 True\n")
      << r.stdoutText;
}

TEST_F(InfoCommand, TextShowsTheDurationAsTimeAndMilliseconds) {
  std::string a = dir.File("a.wav");
  MakeTone(a, 48000, 2, 24, 61.5, 440);
  CliResult r = RunCli("info " + Quote(a));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* shown : {"48000 Hz", "0:01:01 (61500 ms)"})
    EXPECT_NE(r.stdoutText.find(shown), std::string::npos) << shown << " in " << r.stdoutText;
}

// Tags written by each format's own tools come out under the same seven
// names, and as the file names them under "raw".
TEST_F(InfoCommand, TagsHaveTheSameNamesInEveryFormat) {
  for (const char* tool : {"lame", "oggenc", "ffmpeg", "opusenc"})
    ASSERT_TRUE(HaveTool(tool)) << tool;
  const std::string wav = dir.File("tone.wav");
  MakeTone(wav, 44100, 2, 16, 1, 440);
  struct Tagged {
    const char* sName;
    std::string sCommand; // makes {out} from {in}
    const char* sRawKey;  // one of the file's own names, as the file gives it
  };
  const std::string sFfmpegTags = "-metadata title=T -metadata artist=A -metadata album=L "
                                  "-metadata date=1999 -metadata track=7 -metadata genre=G "
                                  "-metadata comment=C";
  const Tagged files[] = {
      {"lame.mp3", "lame --quiet --tt T --ta A --tl L --ty 1999 --tn 7 --tg G --tc C {in} {out}",
       R"("tracknumber":"7")"},
      {"oggenc.ogg", "oggenc -Q -t T -a A -l L -d 1999 -N 7 -G G -c comment=C {in} -o {out}",
       R"("date":"1999")"},
      {"ffmpeg.wma", "ffmpeg -v error -nostdin -i {in} " + sFfmpegTags + " {out}",
       R"("year":"1999")"},
      // iTunes atoms, Opus comments, Matroska tags.
      {"ffmpeg.m4a", "ffmpeg -v error -nostdin -i {in} -c:a aac " + sFfmpegTags + " {out}",
       R"("tracknumber":"7")"},
      {"opusenc.opus",
       "opusenc --quiet --title T --artist A --album L --date 1999 --tracknumber 7 --genre G "
       "--comment comment=C {in} {out}",
       R"("tracknumber":"7")"},
      {"ffmpeg.mka", "ffmpeg -v error -nostdin -i {in} -c:a libopus " + sFfmpegTags + " {out}",
       R"("year":"1999")"},
      {"ours.ape",
       Quote(TRACKFUSE_CLI) +
           " join -q --title T --artist A --album L --year 1999 --track 7 --genre G "
           "--comment C -o {out} {in} {in}",
       R"("Title":"T")"},
      // Our own Ogg names the year and the comment twice each: shown once.
      {"ours.ogg",
       Quote(TRACKFUSE_CLI) +
           " join -q --title T --artist A --album L --year 1999 --track 7 --genre G "
           "--comment C -o {out} {in} {in}",
       R"("description":"C")"},
  };
  const std::string sCommon =
      R"("tags":{"title":"T","artist":"A","album":"L","year":"1999","track":"7","genre":"G",)"
      R"("comment":"C"})";
  for (const Tagged& f : files) {
    SCOPED_TRACE(f.sName);
    const std::string sPath = dir.File(f.sName);
    RunOrFail(ExpandCommand(f.sCommand, wav, sPath));
    CliResult r = RunCli("info --json " + Quote(sPath));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find(sCommon), std::string::npos) << r.stdoutText;
    EXPECT_NE(r.stdoutText.find(f.sRawKey), std::string::npos) << r.stdoutText;
  }

  // The text of an Ogg shows its year and its comment, once each.
  CliResult r = RunCli("info " + Quote(dir.File("ours.ogg")));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_NE(r.stdoutText.find("  year         1999\n  track        7\n  genre        G\n"
                              "  comment      C\n"),
            std::string::npos)
      << r.stdoutText;
  EXPECT_EQ(r.stdoutText.find("1999"), r.stdoutText.rfind("1999")) << r.stdoutText;
}

// A chained Ogg lasts as long as its links together, whatever their layouts.
TEST_F(InfoCommand, AChainedOggLastsAllItsLinks) {
  ASSERT_TRUE(HaveTool("oggenc"));
  const std::string first = dir.File("first.wav"), second = dir.File("second.wav");
  MakeTone(first, 44100, 2, 16, 2, 440);
  MakeTone(second, 22050, 1, 16, 3, 880);
  RunOrFail(ExpandCommand("oggenc -Q {in} -o {out}", first, dir.File("first.ogg")));
  RunOrFail(ExpandCommand("oggenc -Q {in} -o {out}", second, dir.File("second.ogg")));
  RunOrFail("cat " + QuoteAll({dir.File("first.ogg"), dir.File("second.ogg")}) + " > " +
            Quote(dir.File("chained.ogg")));
  CliResult r = RunCli("info --json " + Quote(dir.File("chained.ogg")));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_NE(r.stdoutText.find(R"("samplerate":44100,"channels":2,)"), std::string::npos)
      << r.stdoutText;
  EXPECT_NE(r.stdoutText.find(R"("duration_ms":5000,)"), std::string::npos) << r.stdoutText;
}

// An IMA ADPCM file from ffmpeg, whose header claims 16000 bytes a second,
// and an MP3 and an Ogg Vorbis file under names that are not theirs: lengths
// as ffprobe gives them.
TEST_F(InfoCommand, CodedAndMisnamedFilesShowTheirTrueLength) {
  ASSERT_TRUE(HaveTool("ffmpeg"));
  ASSERT_TRUE(HaveTool("lame"));
  ASSERT_TRUE(HaveTool("oggenc"));
  const std::string tone = dir.File("tone.wav"), ima = dir.File("ima.wav"),
                    mp3 = dir.File("song.mp3"), ogg = dir.File("sound.oga");
  MakeTone(tone, 22050, 2, 16, 2.03, 440);
  RunOrFail("ffmpeg -v error -nostdin -i " + Quote(tone) + " -c:a adpcm_ima_wav " + Quote(ima));
  RunOrFail("lame --quiet " + QuoteAll({tone, mp3}));
  RunOrFail("oggenc -Q -o " + QuoteAll({ogg, tone}));
  const std::string misnamed = dir.File("song.wav");
  std::filesystem::copy_file(mp3, misnamed);
  for (const std::string& path : {ima, misnamed, ogg}) {
    CliResult r = RunCli("info --json " + Quote(path));
    EXPECT_EQ(r.exitCode, 0) << path << ": " << r.stderrText;
    const std::string key = "\"duration_ms\":";
    const size_t at = r.stdoutText.find(key);
    ASSERT_NE(at, std::string::npos) << r.stdoutText;
    const double ms = std::stod(r.stdoutText.substr(at + key.size()));
    EXPECT_NEAR(ms, Ffprobe(path).durationSeconds * 1000, 2.0) << path;
  }
}

// Format records that lie or overflow: the true values, never a sign-flipped
// 16-bit field, or a clean refusal.
TEST_F(InfoCommand, HostileFormatFieldsShowTrueValuesOrAreRefused) {
  const Bytes second(176400, 0);
  struct Shown {
    const char* sName;
    WavBuilder wav;
    const char* sJson; // what the line holds after the path
  };
  const Shown shown[] = {
      {"avg.wav", WavBuilder().Fmt(1, 2, 44100, 16).FmtFields(1, 4).Data(second),
       R"("samplerate":44100,"channels":2,"bits":16,"bitrate":1411200,"duration_ms":1000)"},
      {"wide.wav", WavBuilder().Fmt(0x11, 2, 44100, 65535).FmtFields(44100, 1024).Data(second),
       R"("samplerate":44100,"channels":2,"bits":65535,"bitrate":352800,"duration_ms":4000)"},
  };
  for (const Shown& c : shown) {
    c.wav.Write(dir.File(c.sName));
    CliResult r = RunCli("info --json " + Quote(dir.File(c.sName)));
    EXPECT_EQ(r.exitCode, 0) << c.sName << ": " << r.stderrText;
    EXPECT_NE(r.stdoutText.find(c.sJson), std::string::npos) << r.stdoutText;
  }

  std::vector<std::string> refused;
  auto refuse = [&](const char* sName, WavBuilder wav) {
    wav.Data(second).Write(dir.File(sName));
    refused.push_back(dir.File(sName));
  };
  refuse("rate0.wav", WavBuilder().Fmt(1, 2, 0, 16));
  refuse("rate2p31.wav", WavBuilder().Fmt(1, 2, 0x80000000u, 16));
  refuse("rate2p32.wav", WavBuilder().Fmt(1, 2, 0xFFFFFFFFu, 16));
  refuse("ch0.wav", WavBuilder().Fmt(1, 0, 44100, 16).FmtFields(176400, 4));
  refuse("ch65535.wav", WavBuilder().Fmt(1, 65535, 44100, 8));
  refuse("bits0.wav", WavBuilder().Fmt(1, 2, 44100, 0).FmtFields(176400, 4));
  refuse("bits65535.wav", WavBuilder().Fmt(1, 2, 44100, 65535));
  for (const std::string& sPath : refused) {
    CliResult r = RunCli("info " + Quote(sPath));
    EXPECT_EQ(r.exitCode, 1) << sPath;
    EXPECT_EQ(r.stdoutText, "") << sPath;
    EXPECT_EQ(r.stderrText, NotReadLine(sPath, "not a file this program can read"));
  }
}

TEST_F(InfoCommand, AFileThatDoesNotOpenIsReportedAsTheJoinReportsIt) {
  const std::string noise = dir.File("x.bin"), missing = dir.File("missing.wav");
  const std::string a = dir.File("a.wav");
  MakeTone(a, 44100, 2, 16, 1, 440);
  WriteFileBytes(noise, Bytes(1000, 0x5A));
  const std::pair<std::string, std::string> cases[] = {
      {noise, NotReadLine(noise, "not a file this program can read")},
      {missing, "trackfuse: error 1: File doen't exist: " + missing +
                    " (No such file or directory)\n" +
                    NotReadLine(missing, "No such file or directory")},
  };
  for (const auto& [sPath, sLines] : cases) {
    // A file read before does not lend its reason to the next.
    CliResult r = RunCli("info " + QuoteAll({missing, a, sPath}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stderrText, cases[1].second + sLines);
  }
}

} // namespace
} // namespace trackfuse::test
