// `trackfuse join` and `convert` for everyday work: one input converted or
// cut, clock times, inputs checked before anything is written, the join's
// format for every target, file lists, standard output, --no-clobber and -v.
// Inputs come from sox, flac and oggenc; outputs are read back by ffprobe,
// ffmpeg and sox.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/cli/CliRun.h"
#include "tests/support/MediaTools.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Runs the command line program on tones made in a temporary folder and holds the result against
// an independent tool or against samples cut from the inputs. The fixture makes the inputs and
// runs the joins that must pass in silence; tests that expect a warning, an error or verbose lines
// call RunCli themselves and read the exit status and stderr. Lossless output is compared sample
// for sample, lossy output by its probed properties or by decoding two outputs of the same join.
// PipeInto serves the tests where another program reads the join's output, since there the shell
// would report the reader's status.
class EverydayJoin : public ::testing::Test {
protected:
  // A fatal failure here makes gtest skip the test body, so a missing tool is reported by name and
  // not as a puzzling failure further on.
  void SetUp() override {
    for (const char* szTool : {"sox", "ffprobe", "ffmpeg", "flac", "oggenc", "lame"})
      ASSERT_TRUE(HaveTool(szTool)) << szTool;
  }
  // Always 16 bits, which the byte offsets in the cutting tests and the comparisons with
  // FfmpegDecode count on. A test that needs another width calls SoxTone directly.
  std::string Tone(const std::string& sName, double seconds, uint32_t nRate = 44100,
                   uint16_t nChannels = 2, int hz = 440) {
    const std::string sPath = dir.File(sName);
    MakeTone(sPath, nRate, nChannels, 16, seconds, hz);
    return sPath;
  }
  // The tone as flac and oggenc encode it.
  std::string Flac(const std::string& sName, double seconds) {
    // The WAV it encodes stays beside it as sName + ".wav", so in.flac leaves in.flac.wav, which
    // tests use as the reference samples.
    const std::string sPath = dir.File(sName);
    RunOrFail("flac -s -f -o " + Quote(sPath) + " " + Quote(Tone(sName + ".wav", seconds)));
    return sPath;
  }
  // Vorbis is lossy, so tests that use this file compare one join of it with another, not with the
  // WAV it came from.
  std::string Ogg(const std::string& sName, double seconds) {
    const std::string sPath = dir.File(sName);
    RunOrFail("oggenc -Q -o " + Quote(sPath) + " " + Quote(Tone(sName + ".wav", seconds)));
    return sPath;
  }
  // Runs the CLI and expects exit 0 with nothing on stderr.
  void Succeed(const std::string& sArgs) {
    // ASSERT_EQ returns from this helper only: the calling test goes on after a failed run, and
    // its later checks may then fail as well. A warning on stderr fails it even when the exit
    // status is 0.
    const CliResult r = RunCli(sArgs);
    ASSERT_EQ(r.exitCode, 0) << sArgs << "\n" << r.stderrText;
    EXPECT_EQ(r.stderrText, "") << sArgs;
  }
  // gtest makes a new fixture object for each test, so fixed names such as out.wav do not meet
  // between tests. Within one test a second run under the same name replaces the first.
  TempDir dir;
};

TEST_F(EverydayJoin, OneInputIsConvertedToTheTarget) {
  const std::string flac = Flac("in.flac", 2);
  const struct {
    const char* szCommand;
    const char* szOut;
    const char* szCodec;
  } cases[] = {
      {"join", "out.mp3", "mp3"},          {"join", "out.ogg", "vorbis"},
      {"convert", "out.wav", "pcm_s16le"}, {"convert", "out.ape", "ape"},
      {"convert", "out.flac", "flac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szOut);
    const std::string out = dir.File(c.szOut);
    // The first path in the list lands right after -o and becomes its value; the paths after it
    // are the inputs. The order inside the braces therefore matters here and in the other tests.
    Succeed(std::string(c.szCommand) + " -o " + QuoteAll({out, flac}));
    const ProbedStream probed = Ffprobe(out);
    EXPECT_EQ(probed.codec, c.szCodec);
    EXPECT_EQ(probed.sampleRate, 44100u);
    EXPECT_EQ(probed.channels, 2);
    // The lossy codecs work in whole frames and may pad the end. An MP3 frame of 1152 samples at
    // 44100 Hz lasts 26 ms, so 0.06 s leaves room for about two of them.
    EXPECT_NEAR(probed.durationSeconds, 2.0, 0.06);
  }
  // Lossless both ways: the samples flac holds.
  EXPECT_EQ(WavDataChunk(dir.File("out.wav")), WavDataChunk(dir.File("in.flac.wav")));
  EXPECT_EQ(FfmpegDecode(dir.File("out.ape")), WavDataChunk(dir.File("in.flac.wav")));
  EXPECT_EQ(FfmpegDecode(dir.File("out.flac")), WavDataChunk(dir.File("in.flac.wav")));
}

TEST_F(EverydayJoin, WithoutMp3OptionsTheMp3IsLamesDefault) {
  const std::string in = Tone("in.wav", 2), out = dir.File("out.mp3");
  Succeed("join -o " + QuoteAll({out, in}));
  // 128 kbit/s in every frame, as `lame in.wav out.mp3` writes.
  EXPECT_EQ(FfprobeValue(out, "stream=bit_rate"), "128000");
  const std::string lamed = dir.File("lame.mp3");
  RunOrFail("lame --silent " + QuoteAll({in, lamed}));
  // The same frames after the same Info frame: the same length to the sample.
  EXPECT_EQ(ScanMp3Frames(out).headerTag, "Info");
  EXPECT_EQ(FfprobeValue(out, "format=duration"), FfprobeValue(lamed, "format=duration"));
}

TEST_F(EverydayJoin, ClockTimesCutToTheFrameAsSoxTrimDoes) {
  // At 8 kHz every millisecond is whole frames, so sox's trim is exact too.
  const std::string in = Tone("long.wav", 64, 8000, 1), out = dir.File("out.wav");
  const struct {
    const char* szStart;
    const char* szLength;
    const char* szSoxTrim;
  } cases[] = {
      {"1:02.5", "1.25", "62.5 1.25"},
      {"0:01:00.125", "0:02", "60.125 2"},
      {"61.001", "0:00.999", "61.001 0.999"},
      {"0", "0.008", "0 0.008"},
  };
  // For the first case 1:02.5 is 62.5 s, so the cut starts at frame 62.5 * 8000 = 500000 and takes
  // 1.25 * 8000 = 10000 frames. The last case takes just 64 frames.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szStart);
    Succeed(std::string("convert -o ") + Quote(out) + " --start " + c.szStart + " --length " +
            c.szLength + " " + Quote(in));
    const std::string trimmed = dir.File("trimmed.wav");
    RunOrFail("sox " + QuoteAll({in, trimmed}) + " trim " + c.szSoxTrim);
    EXPECT_EQ(WavDataChunk(out), WavDataChunk(trimmed));
  }
}

TEST_F(EverydayJoin, TimesThatAreNotTimesAreRefused) {
  const std::string in = Tone("in.wav", 1), out = dir.File("out.wav");
  // Seconds may pass 59 only when no minutes stand before them: 1:60 is refused here, while the
  // test above accepts 61.001. A fraction has at most three digits, and a length of zero is
  // refused however it is written.
  for (const char* szTimes :
       {"--start 1.2345", "--start 1:60", "--start 1:2:3:4", "--start -1", "--start 1.",
        "--start 1:", "--start x", "--length 0", "--length 0.000", "--start 99999999999"}) {
    SCOPED_TRACE(szTimes);
    const CliResult r = RunCli("join -o " + Quote(out) + " " + szTimes + " " + Quote(in));
    EXPECT_EQ(r.exitCode, 2);
    // Eight characters cover either option's name: "--length" exactly, and "--start" with the
    // space after it. The message has to name the option at fault, whatever else it says.
    EXPECT_NE(r.stderrText.find(std::string(szTimes).substr(0, 8)), std::string::npos)
        << r.stderrText;
    EXPECT_FALSE(PathExists(out));
  }
}

TEST_F(EverydayJoin, ALengthPastTheEndWarnsAndJoinsToTheEnd) {
  const std::string in = Tone("in.wav", 1.5, 8000, 1), out = dir.File("out.wav");
  // Half a second into a 1.5 s tone leaves 1 s, so a length of 5 s cannot be met. RunCli is used
  // because Succeed would fail on the warning.
  const CliResult r = RunCli("join -o " + Quote(out) + " --start 0.5 --length 5 " + Quote(in));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "trackfuse: warning: --length 0:05.000 from 0:00.500 runs past the end "
                          "of '" +
                              in + "', which lasts 1.500 s; it is joined to its end\n");
  // 8000 Hz, mono, 16 bits is 16000 bytes a second: 0.5 s is byte 8000, and the 1 s left is 16000
  // bytes.
  EXPECT_EQ(WavDataChunk(out), Slice(WavDataChunk(in), 8000, 16000));
  // A start past the end is still refused.
  EXPECT_EQ(RunCli("join -o " + Quote(out) + " --start 1.5 " + Quote(in)).exitCode, 2);
}

TEST_F(EverydayJoin, RateAndChannelsSetTheFormatOfEveryTarget) {
  // Neither input runs at 22050 Hz, so an output at that rate can only come from --rate. The two
  // also differ from each other in rate and channels, which lets the last join show whose format
  // was taken.
  const std::string a = Tone("a.wav", 1), b = Tone("b.wav", 1, 48000, 1, 660);
  for (const char* szOut : {"out.mp3", "out.ogg", "out.ape", "out.wma", "out.wav"}) {
    SCOPED_TRACE(szOut);
    const std::string out = dir.File(szOut);
    Succeed("join --rate 22050 --channels 1 -o " + QuoteAll({out, a, b}));
    const ProbedStream probed = Ffprobe(out);
    EXPECT_EQ(probed.sampleRate, 22050u);
    EXPECT_EQ(probed.channels, 1);
    EXPECT_NEAR(probed.durationSeconds, 2.0, 0.1);
  }
  // Without them the first input decides.
  const std::string out = dir.File("first.ogg");
  // The order is turned round, b before a: 48000 Hz and one channel are b's, where a would give
  // 44100 Hz and two.
  Succeed("join -o " + QuoteAll({out, b, a}));
  EXPECT_EQ(Ffprobe(out).sampleRate, 48000u);
  EXPECT_EQ(Ffprobe(out).channels, 1);
}

TEST_F(EverydayJoin, FormatsBeyondATargetOrTheConverterAreRefused) {
  const std::string a = Tone("a.wav", 0.5, 8000, 1), high = Tone("high.wav", 0.5, 192000, 1);
  const struct {
    const char* szArgs;
    const char* szOut;
    const char* szLine;
  } cases[] = {
      {"--channels 3", "out.mp3", "--channels 3 is more than mp3 takes (1 or 2)"},
      {"--channels 3", "out.ape", "--channels 3 is more than ape takes (1 or 2)"},
      {"--channels 9", "out.wma", "--channels 9 is more than wma takes (1..8)"},
      {"--channels 257", "out.wav", "--channels must be between 1 and 256"},
      {"--rate 300000", "out.ogg", "--rate 300000 is outside what ogg takes (1..200000 Hz)"},
      {"--rate 7999", "out.wma", "--rate 7999 is outside what wma takes (8000..192000 Hz)"},
      // Every input, not only the first: 100 Hz is within reach of 8 kHz, not of 192 kHz.
      {"--rate 100", "out.wav",
       "--rate 100 is out of reach of input 2's 192000 Hz (188..1000000): "},
      {"--to acm --channels 1", "out.wav", "--channels does not apply to the acm target"},
      {"--bits 8", "out.mp3", "--bits applies to the wav target only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szArgs);
    const std::string out = dir.File(c.szOut);
    // The target follows from the extension of szOut unless szArgs holds --to, as in the acm case,
    // which names out.wav and is still judged as acm.
    const CliResult r = RunCli(std::string("join ") + c.szArgs + " -o " + QuoteAll({out, a, high}));
    EXPECT_EQ(r.exitCode, 2);
    // Only part of the message is looked for. The --rate 100 line, for one, ends in a colon and a
    // space, and what follows is left open.
    EXPECT_NE(r.stderrText.find(c.szLine), std::string::npos) << r.stderrText;
    EXPECT_FALSE(PathExists(out));
  }
}

TEST_F(EverydayJoin, OggQualityTakesAFraction) {
  const std::string in = Tone("in.wav", 2), out = dir.File("out.ogg");
  // Each call writes the same out.ogg, so the rate has to be read before the next call replaces
  // it. std::stol throws if ffprobe gives no number, which gtest reports as a failure.
  auto bitRateAt = [&](const char* szQuality) {
    Succeed(std::string("join --ogg-quality ") + szQuality + " -o " + QuoteAll({out, in}));
    return std::stol(FfprobeValue(out, "stream=bit_rate"));
  };
  // oggenc -q 6.5 asks for a nominal rate between those of 6 and 7.
  const long l6 = bitRateAt("6"), l65 = bitRateAt("6.5"), l7 = bitRateAt("7");
  EXPECT_LT(l6, l65);
  EXPECT_LT(l65, l7);
  const std::string oggenced = dir.File("oggenc.ogg");
  RunOrFail("oggenc -Q -q 6.5 -o " + QuoteAll({oggenced, in}));
  // Equal nominal rates show that 6.5 reaches the encoder as the fraction it is; rounded to 6 or 7
  // it would have failed the two comparisons above.
  EXPECT_EQ(std::to_string(l65), FfprobeValue(oggenced, "stream=bit_rate"));
  EXPECT_EQ(RunCli("join --ogg-quality 10.5 -o " + QuoteAll({out, in})).exitCode, 2);
}

TEST_F(EverydayJoin, NoClobberKeepsAnExistingOutputByteForByte) {
  const std::string in = Tone("in.wav", 0.5), out = dir.File("out.wav");
  // Four bytes that are no WAV file, so even a rewritten header would show in the comparison
  // below.
  WriteFileBytes(out, Bytes{'k', 'e', 'e', 'p'});
  const CliResult r = RunCli("join -n -o " + QuoteAll({out, in}));
  // Status 1, not the 2 of a usage error: the arguments are valid, and it is the existing file
  // that stops the join.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stderrText,
            "trackfuse: " + out + " exists; --no-clobber keeps it, nothing was written\n");
  EXPECT_EQ(ReadFileBytes(out), (Bytes{'k', 'e', 'e', 'p'}));
  // Without it the file is replaced.
  Succeed("join -o " + QuoteAll({out, in}));
  EXPECT_EQ(WavDataChunk(out), WavDataChunk(in));
}

TEST_F(EverydayJoin, VerboseTellsWhatWasChosen) {
  const std::string a = Flac("a.flac", 1), b = Tone("b.wav", 0.5, 8000, 1);
  const std::string out = dir.File("out.mp3");
  // With --channels given, the join format line lacks the "(the first input's)" that the next test
  // expects, although the 44100 Hz still comes from input 1. The input lines show each file's own
  // format, so input 1 keeps its 2 channels.
  const CliResult r = RunCli("join -v --channels 1 -o " + QuoteAll({out, a, b}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stdoutText, "");
  // The whole list is compared, so an extra line, a missing one or another order fails.
  EXPECT_EQ(
      Lines(r.stderrText),
      (std::vector<std::string>{
          "trackfuse: target: mp3, LAME, CBR 128 kbit/s, quality 3, Xing/Info frame, to " + out,
          "trackfuse: join format: 44100 Hz, 1 channel",
          "trackfuse: input 1: " + a + ": 44100 Hz, 2 channels, 16 bits, 0:01.000",
          "trackfuse: input 2: " + b + ": 8000 Hz, 1 channel, 16 bits, 0:00.500",
      }));
}

TEST_F(EverydayJoin, VerboseNamesTheFlacLevelAndA24BitInputsWidth) {
  const std::string wide = dir.File("wide.flac"), b = Tone("b.wav", 0.5, 44100, 2);
  // Tone writes 16 bits only, so the 24-bit source is made with SoxTone.
  SoxTone(dir.File("wide.wav"), 44100, 2, 24, 1.0);
  RunOrFail("flac -s -f -o " + QuoteAll({wide, dir.File("wide.wav")}));
  const std::string out = dir.File("out.flac");
  // -q and -v are given together: the lines -v adds have to appear all the same.
  const CliResult r = RunCli("join -q -v --flac-level 8 -o " + QuoteAll({out, wide, b}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Lines(r.stderrText),
            (std::vector<std::string>{
                "trackfuse: target: flac, FLAC, level 8, to " + out,
                "trackfuse: join format: 44100 Hz, 2 channels (the first input's)",
                "trackfuse: input 1: " + wide + ": 44100 Hz, 2 channels, 24 bits, 0:01.000",
                "trackfuse: input 2: " + b + ": 44100 Hz, 2 channels, 16 bits, 0:00.500",
            }));
  // The 16-bit second input does not narrow the output; it keeps the 24 bits of the first.
  EXPECT_EQ(FfprobeValue(out, "stream=bits_per_raw_sample"), "24");
}

TEST_F(EverydayJoin, ListsGiveInputsWithTheirTimesInTheOrderGiven) {
  // The space in this name must not be taken for the gap before a start time. Three pitches make
  // the samples differ, so inputs joined in the wrong order fail the comparison.
  const std::string a = Tone("a.wav", 2, 8000, 1, 440), b = Tone("with space.wav", 2, 8000, 1, 660);
  const std::string c = Tone("c.wav", 2, 8000, 1, 880), out = dir.File("out.wav");
  RunOrFail("mkdir " + Quote(dir.File("lists")));
  // The stream below is a temporary, closed at the end of its statement, so the list is complete
  // on disk before the program reads it.
  const std::string list = dir.File("lists/list.txt");
  // Relative paths are the list's folder's.
  std::ofstream(list) << "# the first side\n"
                         "../with space.wav\n"
                         "\n"
                         "   # indented comment\n"
                         "../a.wav 0.5 1\n"
                         "  ../c.wav 1.5\r\n"
                         "../with space.wav 0:01.5\n"
                      << c << " 0:01 0:00.5\n";
  // The same list is given twice, once for each way to name it, after a plain input. Both have to
  // expand where they stand on the command line.
  Succeed("join -o " + QuoteAll({out, c}) + " --list " + Quote(list) + " " + Quote("@" + list));
  const Bytes dataA = WavDataChunk(a), dataB = WavDataChunk(b), dataC = WavDataChunk(c);
  // At 16000 bytes a second, "0.5 1" is 16000 bytes from byte 8000. "1.5" without a length runs
  // from byte 24000 to the end of the 32000, which is 8000 bytes, and "0:01 0:00.5" is 8000 bytes
  // from byte 16000.
  const Bytes fromList = Concat({dataB, Slice(dataA, 8000, 16000), Slice(dataC, 24000, 8000),
                                 Slice(dataB, 24000, 8000), Slice(dataC, 16000, 8000)});
  EXPECT_EQ(WavDataChunk(out), Concat({dataC, fromList, fromList}));
}

TEST_F(EverydayJoin, AListThatCannotBeUsedIsRefusedWithWhy) {
  const std::string a = Tone("a.wav", 1, 8000, 1), out = dir.File("out.wav");
  const std::string badTime = dir.File("bad-time.txt"), missing = dir.File("missing.txt");
  // The bad time stands on the second line, and the expected message says :2:, so comment lines
  // count towards the line number.
  std::ofstream(badTime) << "# fine so far\n" << a << " 0:75\n";
  const struct {
    std::string sArgs, sLine;
  } cases[] = {
      {"@" + missing, "cannot read the list " + missing + ": No such file or directory"},
      {"--list " + Quote(dir.Path()), "cannot read the list " + dir.Path() + ": Is a directory"},
      {"@" + badTime, badTime + ":2: invalid time '0:75'"},
      {"--start 1 @" + badTime, "--start and --length apply to an input, not to the list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sArgs);
    const CliResult r = RunCli("join -o " + Quote(out) + " " + c.sArgs);
    EXPECT_EQ(r.exitCode, 2);
    // The last case reuses the list with the bad time but expects the message about --start, so
    // the misplaced option has to be reported even for a list that is faulty itself.
    EXPECT_NE(r.stderrText.find(c.sLine), std::string::npos) << r.stderrText;
    EXPECT_FALSE(PathExists(out));
  }
}

TEST_F(EverydayJoin, StandardOutputTakesTheAudioAndNothingElse) {
  const std::string a = Flac("a.flac", 1), b = Ogg("b.ogg", 1);
  for (const char* szTarget : {"wav", "mp3", "ogg", "opus", "flac"}) {
    SCOPED_TRACE(szTarget);
    const std::string file = dir.File(std::string("file.") + szTarget);
    const std::string redirected = dir.File(std::string("redirected.") + szTarget);
    // Here the extension picks the target; the run below writes to "-", which has none, and so
    // needs --to.
    Succeed("join -q -o " + QuoteAll({file, a, b}));
    // -v's lines go to stderr only.
    const CliResult r = RunCli(std::string("join -q -v --to ") + szTarget + " -o - " +
                               QuoteAll({a, b}) + " > " + Quote(redirected));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // Decoded samples are compared, not bytes, so the two files may differ in their headers.
    EXPECT_EQ(FfmpegDecode(redirected), FfmpegDecode(file));
  }
  // wav when no --to says otherwise.
  const std::string plain = dir.File("plain.out");
  // The redirection is part of the argument string and takes stdout only, so Succeed still sees
  // whatever reaches stderr.
  Succeed("join -q -o - " + QuoteAll({a, b}) + " > " + Quote(plain));
  EXPECT_EQ(Ffprobe(plain).codec, "pcm_s16le");
}

// `trackfuse join ARGS | READER`, through bash for the join's own exit status.
struct PipedRun {
  // No process exits with -1, so a run that printed no status cannot pass for success.
  int iJoinExit = -1;
  std::string sJoinErrors;
};
// PIPESTATUS[0] is the join's status, where $? would be the reader's, and 2> applies to the join
// alone. The inner Quote protects the paths inside the script, the outer one hands the script to
// bash as one argument. sReader must print nothing to stdout, because the status is read from
// there; the callers send its output to a file or to /dev/null.
PipedRun PipeInto(const TempDir& dir, const std::string& sJoinArgs, const std::string& sReader) {
  const std::string err = dir.File("join-stderr");
  const CommandResult r =
      Run("bash -c " + Quote(Quote(TRACKFUSE_CLI) + " join " + sJoinArgs + " 2>" + Quote(err) +
                             " | " + sReader + "; echo ${PIPESTATUS[0]}"));
  const Bytes errors = ReadFileBytes(err);
  return {r.stdoutText.empty() ? -1 : std::stoi(r.stdoutText),
          std::string(errors.begin(), errors.end())};
}

TEST_F(EverydayJoin, StandardOutputPipesIntoLameAndFfmpeg) {
  const std::string a = Flac("a.flac", 1), b = Ogg("b.ogg", 1);
  // lame reads the piped WAV as it reads the file.
  const std::string file = dir.File("file.wav"), piped = dir.File("piped.mp3");
  Succeed("join -q -o " + QuoteAll({file, a, b}));
  PipedRun r = PipeInto(dir, "-q -o - " + QuoteAll({a, b}), "lame --silent - " + Quote(piped));
  ASSERT_EQ(r.iJoinExit, 0) << r.sJoinErrors;
  const std::string lamed = dir.File("lamed.mp3");
  RunOrFail("lame --silent " + QuoteAll({file, lamed}));
  // lame gets the same options both times, so equal bytes mean that the piped WAV carried the same
  // format and samples as the file.
  EXPECT_EQ(ReadFileBytes(piped), ReadFileBytes(lamed));
  // ffmpeg decodes what went through the pipe to the samples of the file target.
  for (const char* szTarget : {"wav", "ogg", "acm", "flac"}) {
    SCOPED_TRACE(szTarget);
    const std::string target = dir.File(std::string("target.") + szTarget);
    const std::string raw = dir.File("piped.raw");
    Succeed(std::string("join -q --to ") + szTarget + " -o " + QuoteAll({target, a, b}));
    r = PipeInto(dir, std::string("-q --to ") + szTarget + " -o - " + QuoteAll({a, b}),
                 "ffmpeg -v error -y -i - -f s16le " + Quote(raw));
    ASSERT_EQ(r.iJoinExit, 0) << r.sJoinErrors;
    // Two of these targets are lossy, so the reference is the decoded file target and not the
    // inputs.
    EXPECT_EQ(ReadFileBytes(raw), FfmpegDecode(target));
  }
  // flac reads the piped FLAC to its end, its totals unknown.
  const std::string fromFlac = dir.File("from-flac.wav");
  r = PipeInto(dir, "-q --to flac -o - " + QuoteAll({a, b}),
               "flac -s -d -o " + Quote(fromFlac) + " - 2>/dev/null");
  ASSERT_EQ(r.iJoinExit, 0) << r.sJoinErrors;
  // FLAC is lossless, so decoding has to give back exactly the samples of the WAV join of the same
  // inputs.
  EXPECT_EQ(WavDataChunk(fromFlac), WavDataChunk(file));
  // An MP3 on a pipe has no Info frame to come back to, but its frames are whole.
  const std::string streamed = dir.File("streamed.mp3");
  r = PipeInto(dir, "-q --to mp3 -o - " + QuoteAll({a, b}), "cat > " + Quote(streamed));
  ASSERT_EQ(r.iJoinExit, 0) << r.sJoinErrors;
  EXPECT_EQ(Mp3valProblems(streamed), "");
  EXPECT_NEAR(Ffprobe(streamed).durationSeconds, 2.0, 0.1);
}

TEST_F(EverydayJoin, AReaderThatGoesAwayIsAWriteErrorNotASilentDeath) {
  const std::string a = Tone("a.wav", 3);
  // Two times 3 s of 44100 Hz stereo at 16 bits is about 1 MB, far more than head takes or a pipe
  // usually buffers, so the join is still writing when its reader is gone.
  const PipedRun r = PipeInto(dir, "-q -o - " + QuoteAll({a, a}), "head -c 1000 >/dev/null");
  // A shell reports death by a signal as 128 plus its number, and SIGPIPE is 13. Status 1 means
  // the join saw the failed write and ended by itself.
  EXPECT_EQ(r.iJoinExit, 1) << "not 141, killed by SIGPIPE";
  EXPECT_EQ(r.sJoinErrors,
            "trackfuse: error 9: Can't encode audio (cannot write /dev/stdout: Broken pipe)\n");
}

TEST_F(EverydayJoin, StandardOutputRefusesWhatCannotGoThere) {
  const std::string a = Tone("a.wav", 0.5);
  const struct {
    const char* szArgs;
    const char* szLine;
  } cases[] = {
      {"--to ape", "-o - cannot write ape"},
      {"--to wma", "-o - cannot write wma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szArgs);
    const CliResult r = RunCli(std::string("join ") + c.szArgs + " -o - " + Quote(a));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find(c.szLine), std::string::npos) << r.stderrText;
    // The refusal has to come before any audio is written, or a reader would get the start of a
    // file that cannot be finished.
    EXPECT_EQ(r.stdoutText, "");
  }
  // A terminal is no place for audio: script(1) gives the command one.
  ASSERT_TRUE(HaveTool("script"));
  // The test:: is needed: inside a fixture a bare Run finds the private member testing::Test::Run
  // first.
  const CommandResult r = test::Run(
      "script -qec " + Quote(Quote(TRACKFUSE_CLI) + " join -o - " + Quote(a) + "; echo exit=$?") +
      " /dev/null");
  // On the terminal that script provides, stdout and stderr arrive together, so the error message
  // is looked for in stdoutText. The echo adds the join's status to the same text.
  EXPECT_NE(r.stdoutText.find("will not write audio to a terminal"), std::string::npos)
      << r.stdoutText;
  EXPECT_NE(r.stdoutText.find("exit=2"), std::string::npos) << r.stdoutText;
  // A WAV file begins with RIFF, so its absence shows that not even the header reached the
  // terminal.
  EXPECT_EQ(r.stdoutText.find("RIFF"), std::string::npos);
}

} // namespace
} // namespace trackfuse::test
