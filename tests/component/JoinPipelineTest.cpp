// Whole joins through the public interface, with sox-made inputs and the
// output read back by an independent parser, ffprobe and ffmpeg.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

// Runs whole joins of generated WAV files through IAudioJoin and checks both the outcomes the host
// receives and the bytes that land in the output. The fixture chooses the WAV target and the
// destination; a test then adds entries, lets h.RunJoin() carry the join through, and afterwards
// reads h.recorder and out.wav. Entries and settings stay with the join object from one run to the
// next, so tests that join repeatedly either rely on that or clear the list. The JoinLifecycle
// tests build the object by hand, to reach states before Init() and before SetHost().
class JoinPipeline : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so a machine without the tool gets
    // one clear message instead of a string of failed comparisons.
    ASSERT_TRUE(HaveTool("sox"));
    ASSERT_TRUE(HaveTool("ffprobe"));
    // No output format is set here. A test that does not call SetWAVVals gets the format of its
    // first entry.
    Join().JoinTo(JOIN_TO_WAV);
    Join().Destination(Out());
  }
  IAudioJoin& Join() { return h.Join(); }
  std::string Out() const { return h.File("out.wav"); }
  std::string Tone(const std::string& name, uint32_t rate, uint16_t ch, uint16_t bits,
                   double secs) {
    return h.Tone(name, rate, ch, bits, secs);
  }
  JoinHarness h;
};

TEST_F(JoinPipeline, DataChunkIsTheInputsBackToBack) {
  const std::string a = Tone("a.wav", 44100, 2, 16, 1.3), b = Tone("b.wav", 44100, 2, 16, 0.7),
                    c = Tone("c.wav", 44100, 2, 16, 2.05);
  for (const auto& p : {a, b, c})
    Join().AudioFilesAdd(p, -1, -1);
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  // Byte equality rules out gaps, padding and resampling at the seams, which a check of the
  // duration could miss.
  EXPECT_EQ(WavDataChunk(Out()), Concat({WavDataChunk(a), WavDataChunk(b), WavDataChunk(c)}));
  const ProbedStream s = Ffprobe(Out());
  EXPECT_EQ(s.codec, "pcm_s16le");
  EXPECT_EQ(s.sampleRate, 44100u);
  EXPECT_EQ(s.channels, 2);
  // Everything in the file besides the sample data comes to 46 bytes, so an extra chunk would show
  // up here.
  EXPECT_EQ(FileSizeOf(Out()), 46 + static_cast<int64_t>(WavDataChunk(Out()).size()));
  // sox reports samples per channel, and a 16-bit stereo frame takes 4 bytes: 1.3 + 0.7 + 2.05 s
  // at 44100 Hz makes 178605 frames.
  EXPECT_EQ(std::stoul(RunOrFail("sox --i -s " + Quote(Out()))), WavDataChunk(Out()).size() / 4);

  // Progress per track never passes 100 and every track ends on 100.
  for (int32_t track = 1; track <= 3; ++track) {
    auto percents = h.recorder.PercentsOf(track);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    for (int32_t p : percents)
      EXPECT_LE(p, 100);
  }
  // The last source stays open, at its start.
  EXPECT_EQ(Join().Info_Duration(), 2050);
}

TEST_F(JoinPipeline, EveryPcmWidthJoinsAsTheConverterPromises) {
  // 8-bit stays 8-bit; wider sources come out as 16-bit, bit-exact with
  // ffmpeg's own narrowing.
  struct Case {
    uint16_t bits;
    uint16_t channels;
    uint32_t rate;
    const char* ffmpegFormat;
  };
  for (const Case& c : {Case{8, 1, 8000, "u8"}, Case{16, 2, 48000, "s16le"},
                        Case{24, 2, 44100, "s16le"}, Case{32, 1, 22050, "s16le"}}) {
    SCOPED_TRACE(c.bits);
    // A fresh harness for each case, separate from the fixture's, so target and destination have
    // to be set again below.
    JoinHarness run;
    const std::string a = run.File("a.wav"), b = run.File("b.wav"), out = run.File("out.wav");
    SoxTone(a, c.rate, c.channels, c.bits, 0.6);
    SoxTone(b, c.rate, c.channels, c.bits, 0.45);
    run.Join().JoinTo(JOIN_TO_WAV);
    // The output width has to be asked for: 8 stays 8, while 16, 24 and 32 all become 16. Rate and
    // channels equal the source's, which leaves the width as the one thing converted.
    run.Join().SetWAVVals(static_cast<int32_t>(c.rate), static_cast<int16_t>(c.channels),
                          c.bits == 8 ? 8 : 16);
    run.Join().Destination(out);
    run.Join().AudioFilesAdd(a, -1, -1);
    run.Join().AudioFilesAdd(b, -1, -1);
    run.RunJoin();
    EXPECT_EQ(run.recorder.Outcomes(), std::vector<std::string>{"Done"});
    // Each source is decoded separately and the results appended, so the narrowing must match bit
    // for bit on both sides of the seam.
    EXPECT_EQ(WavDataChunk(out),
              Concat({FfmpegDecode(a, c.ffmpegFormat), FfmpegDecode(b, c.ffmpegFormat)}));
  }
}

TEST_F(JoinPipeline, MixedFormatsReachTheEncoderInTheFirstEntrysFormat) {
  const std::string a = Tone("a.wav", 44100, 2, 16, 1.0), b = Tone("b.wav", 22050, 1, 16, 1.5),
                    c = Tone("c.wav", 48000, 2, 8, 0.5);
  for (const auto& p : {a, b, c})
    Join().AudioFilesAdd(p, -1, -1);
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const ProbedStream s = Ffprobe(Out());
  EXPECT_EQ(s.sampleRate, 44100u);
  EXPECT_EQ(s.channels, 2);
  EXPECT_EQ(s.bits, 16);
  // 4 bytes per 16-bit stereo frame. The entries last 1.0 + 1.5 + 0.5 = 3.0 s, or 132300 frames at
  // 44100 Hz; the tolerance of 8 leaves room for rounding where b and c are resampled.
  const auto frames = static_cast<double>(WavDataChunk(Out()).size() / 4);
  EXPECT_NEAR(frames, 3.0 * 44100, 8);
  // The first entry passes untouched; the others sound as ffmpeg converts
  // them (each compared on its own: ffmpeg lowers a mono source by 3 dB
  // when it makes stereo of it, we copy it to both channels).
  const Bytes data = WavDataChunk(Out()), first = WavDataChunk(a);
  const Bytes second = FfmpegDecode(b, "s16le", 44100, 2),
              third = FfmpegDecode(c, "s16le", 44100, 2);
  // Guards the iterator arithmetic below: with less data, thirdStart would lie beyond the end of
  // the buffer.
  ASSERT_GE(data.size(), first.size() + second.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), data.begin()));
  const auto secondStart = data.begin() + static_cast<long>(first.size());
  // The split uses ffmpeg's length for b. Our resampled b may differ from it by a few frames, so
  // the two later parts are compared by correlation and not byte by byte.
  const auto thirdStart = secondStart + static_cast<long>(second.size());
  EXPECT_GT(Correlation(Samples16(Bytes(secondStart, thirdStart)), Samples16(second)), 0.999);
  EXPECT_GT(Correlation(Samples16(Bytes(thirdStart, data.end())), Samples16(third)), 0.999);
}

TEST_F(JoinPipeline, PcmTargetsConvertRateChannelsAndWidth) {
  const std::string a = Tone("a.wav", 44100, 2, 16, 1.0), b = Tone("b.wav", 44100, 2, 16, 1.0);
  // An explicit format takes precedence over the first entry's 44100 Hz, 16-bit stereo, so here
  // the first entry is converted as well.
  Join().SetWAVVals(22050, 1, 8);
  Join().AudioFilesAdd(a, -1, -1);
  Join().AudioFilesAdd(b, -1, -1);
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const ProbedStream s = Ffprobe(Out());
  EXPECT_EQ(s.codec, "pcm_u8");
  EXPECT_EQ(s.sampleRate, 22050u);
  EXPECT_EQ(s.channels, 1);
  // Two seconds of 8-bit mono take one byte per sample: 2 * 22050 = 44100 bytes, give or take
  // resampler rounding.
  EXPECT_NEAR(static_cast<double>(WavDataChunk(Out()).size()), 2 * 22050.0, 4);
  // The 8-bit output is widened to 16 bits so that both sides have the same sample type. The
  // precision lost at 8 bits stays lost, hence a correlation instead of equality.
  const auto ours = Samples16(FfmpegDecode(Out(), "s16le"));
  const auto theirs =
      Samples16(Concat({FfmpegDecode(a, "s16le", 22050, 1), FfmpegDecode(b, "s16le", 22050, 1)}));
  EXPECT_GT(Correlation(ours, theirs), 0.999);
  EXPECT_EQ(FileSizeOf(Out()), 46 + static_cast<int64_t>(WavDataChunk(Out()).size()));
}

TEST_F(JoinPipeline, HeaderSwitchReachesTheEncoderAtTheNextSetting) {
  const std::string a = Tone("a.wav", 44100, 2, 16, 0.5), b = Tone("b.wav", 44100, 2, 16, 0.5);
  Join().AudioFilesAdd(a, -1, -1);
  Join().AudioFilesAdd(b, -1, -1);

  Join().WriteWAVHeader(VB_FALSE); // not yet passed on
  h.RunJoin();
  // The header is still there: 0.5 s * 44100 * 4 bytes = 88200 per entry, plus 46.
  EXPECT_EQ(FileSizeOf(Out()), 46 + 2 * 88200);

  // The format is the one already in use; the call matters because it hands the pending header
  // switch to the encoder. The second run joins the same two entries again and replaces the
  // earlier output.
  Join().SetWAVVals(44100, 2, 16);
  h.RunJoin();
  // With no header there is no data chunk to look up, so the whole file is compared as raw
  // samples.
  EXPECT_EQ(ReadFileBytes(Out()), Concat({WavDataChunk(a), WavDataChunk(b)}));
}

TEST_F(JoinPipeline, SkippedEntriesAreReportedAndTheJoinGoesOn) {
  const std::string a = Tone("a.wav", 44100, 2, 16, 0.5), c = Tone("c.wav", 44100, 2, 16, 0.5);
  const Bytes pcm = SinePcm16(44100, 2, 100);
  // Each file breaks at a different point of header parsing, from no bytes at all to a zero block
  // align or sample rate, yet all are expected to give the same single error.
  const std::pair<const char*, Bytes> broken[] = {
      {"zero-byte.wav", {}},
      {"riff-only.wav", {'R', 'I', 'F', 'F'}},
      {"no-fmt.wav", WavBuilder().Data(pcm).Build()},
      {"no-data.wav", WavBuilder().Fmt(1, 2, 44100, 16).Build()},
      {"short-fmt.wav", WavBuilder().Fmt(1, 2, 44100, 16).FmtSize(14).Data(pcm).Build()},
      {"zero-align.wav", WavBuilder().Fmt(1, 2, 44100, 16).FmtFields(176400, 0).Data(pcm).Build()},
      {"zero-rate.wav", WavBuilder().Fmt(1, 2, 0, 16).Data(pcm).Build()},
  };
  // A path that does not exist raises two errors, a file that exists but cannot be opened just
  // one. Errors come in entry order, so these two, for missing.wav, precede those of the broken
  // files.
  std::vector<std::string> expected{"Error 1: File doen't exist",
                                    "Error 1: Can't open source file"};
  Join().AudioFilesAdd(a, -1, -1);
  Join().AudioFilesAdd(h.File("missing.wav"), -1, -1);
  for (const auto& [name, bytes] : broken) {
    WriteFileBytes(h.File(name), bytes);
    Join().AudioFilesAdd(h.File(name), -1, -1);
    expected.push_back("Error 1: Can't open source file");
  }
  Join().AudioFilesAdd(c, -1, -1);
  expected.push_back("Done");
  // Taken before the join, to show that a source which fails to open is left unmodified.
  const Bytes before = ReadFileBytes(h.File("no-fmt.wav"));
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), expected);
  // Skipped entries leave neither silence nor stray bytes between a and c.
  EXPECT_EQ(WavDataChunk(Out()), Concat({WavDataChunk(a), WavDataChunk(c)}));
  EXPECT_EQ(ReadFileBytes(h.File("no-fmt.wav")), before);
}

TEST_F(JoinPipeline, ATruncatedSourceJoinsWhatItHolds) {
  const std::string a = Tone("a.wav", 44100, 2, 16, 0.5), b = Tone("b.wav", 44100, 2, 16, 0.5);
  Bytes cut = ReadFileBytes(b);
  cut.resize(cut.size() / 2 + 1); // ends inside a frame
  WriteFileBytes(h.File("cut.wav"), cut);
  Join().AudioFilesAdd(a, -1, -1);
  Join().AudioFilesAdd(h.File("cut.wav"), -1, -1);
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  // The header still declares the full length, so what counts is the bytes present. With a 44-byte
  // header, for example, the cut keeps 44123 of 88244 bytes, 44079 of them sound; the last 3 do
  // not fill a frame and are dropped, leaving 44076.
  const Bytes held = WavDataChunk(h.File("cut.wav"));
  const Bytes whole = Concat({WavDataChunk(a), Bytes(held.begin(), held.end() - held.size() % 4)});
  EXPECT_EQ(WavDataChunk(Out()), whole);
}

TEST_F(JoinPipeline, JoinsThatCannotStartEndWithOneErrorAndWriteNothing) {
  const std::string a = Tone("a.wav", 44100, 2, 16, 0.5);
  WriteFileBytes(h.File("empty.wav"), {});
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    eJoinTo target;
    std::vector<std::string> outcomes;
  };
  // The two "first ..." cases differ from a bad entry later in the list, which is skipped: when
  // the first entry cannot be opened, the join ends there, without a closing "Done".
  const Case cases[] = {
      {"one entry", {a}, JOIN_TO_WAV, {"Error 1: Nothing to join."}},
      {"no target", {a, a}, static_cast<eJoinTo>(0), {"Error 4: Doesn't support file format"}},
      {"first missing",
       {h.File("none.wav"), a},
       JOIN_TO_WAV,
       {"Error 1: File doen't exist", "Error 1: Can't open source file"}},
      {"first empty", {h.File("empty.wav"), a}, JOIN_TO_WAV, {"Error 1: Can't open source file"}},
      {"APE without a level", {a, a}, JOIN_TO_APE, {"Error 6: Can't init formats conversion"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one harness, so events and entries of the previous case must go first.
    h.recorder.events.clear();
    Join().AudioFilesClear();
    for (const auto& e : c.entries)
      Join().AudioFilesAdd(e, -1, -1);
    Join().JoinTo(c.target);
    h.RunJoin();
    EXPECT_EQ(h.recorder.Outcomes(), c.outcomes);
    EXPECT_FALSE(PathExists(Out()));
  }

  // The last case left the target at APE, which fails with the same error 6. Back on WAV, the
  // missing folder is the remaining cause.
  Join().JoinTo(JOIN_TO_WAV);
  Join().Destination(h.File("no/such/folder/out.wav"));
  h.recorder.events.clear();
  h.RunJoin();
  EXPECT_EQ(h.recorder.Outcomes(),
            std::vector<std::string>{"Error 6: Can't init formats conversion"});
}

TEST_F(JoinPipeline, WindowSeeksAndStopsAfterTheDecoderPassesItsEnd) {
  const std::string a = Tone("a.wav", 8000, 1, 16, 6.0), b = Tone("b.wav", 8000, 1, 16, 1.0);
  Join().SetWAVVals(8000, 1, 16);
  // Start and length are in seconds, so this asks for 2 s to 4 s of a.
  Join().AudioFilesAdd(a, 2, 2);
  Join().AudioFilesAdd(b, -1, -1);
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  const Bytes out = WavDataChunk(Out()), src = WavDataChunk(a), tail = WavDataChunk(b);
  // Both sizes are unsigned; without this check a short output would wrap the subtraction below to
  // a huge number.
  ASSERT_GT(out.size(), tail.size());
  const size_t windowBytes = out.size() - tail.size();
  // Starts at 2 s; ends on the first block after the read position passes
  // 4 s, which runs up to half a second ahead of what was encoded.
  EXPECT_GE(windowBytes, 1.5 * 16000);
  // At 16000 bytes per second the exact window would be 32000 bytes; 24000 to 40000 are accepted.
  EXPECT_LE(windowBytes, 2.5 * 16000);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(windowBytes),
                         src.begin() + 2 * 16000));
  auto percents = h.recorder.PercentsOf(1);
  ASSERT_GE(percents.size(), 2u);
  EXPECT_EQ(percents[percents.size() - 1], 100);
  EXPECT_EQ(percents[percents.size() - 2], 100);
  // Progress counts within the window, not the file: 2 s into a 6 s file would already be 33
  // percent.
  EXPECT_LE(percents.front(), 30);
}

TEST_F(JoinPipeline, StartPastTheEndJoinsTheWholeFile) {
  const std::string a = Tone("a.wav", 8000, 1, 16, 1.0), b = Tone("b.wav", 8000, 1, 16, 1.0);
  Join().SetWAVVals(8000, 1, 16);
  // With the start dropped and a length of 0, nothing limits the entry, so all 16000 bytes of a
  // are joined.
  Join().AudioFilesAdd(a, 5, 0);
  Join().AudioFilesAdd(b, -1, -1);
  h.RunJoin();
  EXPECT_EQ(WavDataChunk(Out()), Concat({WavDataChunk(a), WavDataChunk(b)}));
}

TEST_F(JoinPipeline, CancelFinishesTheOutputAndSkipsTheRest) {
  const std::string a = Tone("a.wav", 44100, 2, 16, 1.0), b = Tone("b.wav", 44100, 2, 16, 5.0);
  Join().AudioFilesAdd(a, -1, -1);
  Join().AudioFilesAdd(b, -1, -1);
  // This file does not exist. Had the join gone on to it, its errors would appear among the
  // outcomes, so a lone "Aborted" proves the rest was skipped.
  Join().AudioFilesAdd(h.File("never-opened.wav"), -1, -1);
  Join().AudioFilesAdd(a, -1, -1);
  Join().Cancel(); // before the join: no effect
  // Cancels from inside the progress callback, while the join is running, once about 0.5 s of the
  // 5 s second entry is done.
  h.recorder.onProgress = [&](int32_t lTrack, int32_t lPercent) {
    if (lTrack == 2 && lPercent >= 10) Join().Cancel();
  };
  h.RunJoin();

  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Aborted"});
  const ProbedStream s = Ffprobe(Out());
  // All of the first entry and the blocks of the second up to the cancel.
  EXPECT_GT(s.durationSeconds, 1.0);
  EXPECT_LT(s.durationSeconds, 2.5);
  // A cancelled join still closes its file properly, with header and data adding up as after a
  // full one.
  EXPECT_EQ(FileSizeOf(Out()), 46 + static_cast<int64_t>(WavDataChunk(Out()).size()));
}

TEST_F(JoinPipeline, CallsThatWouldDisturbARunningJoinAreRefused) {
  const std::string a = Tone("a.wav", 44100, 2, 16, 1.0), b = Tone("b.wav", 44100, 2, 16, 1.0);
  Join().AudioFilesAdd(a, -1, -1);
  Join().AudioFilesAdd(b, -1, -1);
  int refused = 0;
  bool tried = false;
  h.recorder.onProgress = [&](int32_t, int32_t) {
    // Progress arrives many times; trying the calls once keeps the count at one per call.
    if (tried) return;
    tried = true;
    auto refuses = [&](auto&& call) {
      try {
        call();
      } catch (const ComponentError&) {
        ++refused;
      }
    };
    // Differs from the entries' format, so a SetWAV that got through could alter the output
    // compared at the end.
    WAV_Properties props{8000, 1, 8};
    // Throws because the join is already under way; a repeated call before the timer has fired is
    // accepted and does nothing.
    refuses([&] { Join().JoinAudioFiles(); });
    refuses([&] { Join().Init(); });
    refuses([&] { Join().DeInit(); });
    refuses([&] { Join().AudioFilesAdd(a, -1, -1); });
    refuses([&] { Join().AudioFilesRemove(1); });
    refuses([&] { Join().AudioFilesClear(); });
    refuses([&] { Join().OpenFile(a); });
    refuses([&] { Join().SetWAV(props); });
    refuses([&] { Join().SetHost(nullptr, nullptr); });
  };
  h.RunJoin();
  EXPECT_EQ(refused, 9);
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
  EXPECT_EQ(WavDataChunk(Out()), Concat({WavDataChunk(a), WavDataChunk(b)}));
}

TEST(JoinLifecycle, AJoinBeforeInitEndsWithAnError) {
  auto join = CreateAudioJoin();
  RunLoop loop;
  EventRecorder recorder;
  join->SetHost(&loop, &recorder);
  TempDir dir;
  SoxTone(dir.File("a.wav"), 8000, 1, 16, 0.2);
  join->AudioFilesAdd(dir.File("a.wav"), -1, -1);
  // Two entries are needed to get past the "Nothing to join." check and reach the opening of the
  // first source.
  join->AudioFilesAdd(dir.File("a.wav"), -1, -1);
  join->JoinTo(JOIN_TO_WAV);
  join->JoinAudioFiles();
  // JoinAudioFiles only arms a timer; the join itself, and so its error, comes when the loop runs.
  loop.Run();
  EXPECT_EQ(recorder.Outcomes(), std::vector<std::string>{"Error 1: Can't open source file"});
}

TEST(JoinLifecycle, JoinNeedsAHostSite) {
  auto join = CreateAudioJoin();
  // With no host there is no loop to start the join and no sink for an error event, so the call
  // itself throws.
  EXPECT_THROW(join->JoinAudioFiles(), ComponentError);
}

} // namespace
} // namespace trackfuse::test
