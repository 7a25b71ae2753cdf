// Windows in milliseconds: the start is frame-exact in either window mode,
// the length frame-exact with exact windows, both counted at the join's rate;
// a window of whole seconds gives what the same window in seconds gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/PcmSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavFiles.h"

namespace trackfuse::test {
namespace {

constexpr uint32_t kJoinRate = 44100;
constexpr int32_t kFromMs = 1500, kLenMs = 250;
// floor(1500 * 44100 / 1000) and round(250 * 44100 / 1000).
constexpr size_t kFromFrame = 66150, kLenFrames = 11025;
constexpr size_t kFrameBytes = 2; // mono, 16 bits

bool HaveTools() {
  return HaveTool("sox") && HaveTool("ffmpeg") && HaveTool("flac") && HaveTool("lame");
}

struct WindowSource {
  const char* szName;
  uint32_t nRate;
  // Encodes the tone at {in} into {out}; empty: the tone itself.
  const char* szEncode;
  const char* szExtension;
  // Bit-exact with the tone's own frames; else near ffmpeg's decode.
  bool bLossless;
  // How far the decoder's own seek to a whole second may land from ffmpeg's
  // frame there (the MP3 reader seeks by its header's length).
  size_t nSeekSlackFrames;
};

void PrintTo(const WindowSource& source, std::ostream* os) { *os << source.szName; }

const WindowSource kSources[] = {
    {"Wav44100", 44100, "", "wav", true, 0},
    {"Wav48000Resampled", 48000, "", "wav", false, 0},
    {"Flac44100", 44100, "flac -s -o {out} {in}", "flac", true, 0},
    {"Mp3At44100", 44100, "lame --quiet -b 192 {in} {out}", "mp3", false, 10},
};

class MillisecondWindow : public ::testing::TestWithParam<WindowSource> {
protected:
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "needs sox, ffmpeg, flac and lame";
    lead_ = h.Tone("lead.wav", kJoinRate, 1, 16, 0.2);
    tone_ = h.Tone("tone.wav", GetParam().nRate, 1, 16, 3.0);
    source_ = tone_;
    if (*GetParam().szEncode) {
      source_ = h.File(std::string("source.") + GetParam().szExtension);
      RunOrFail(ExpandCommand(GetParam().szEncode, tone_, source_));
    }
    h.Join().JoinTo(JOIN_TO_WAV);
    h.Join().SetWAVVals(kJoinRate, 1, 16);
  }

  // The lead in full, then the source's window; returns the window's bytes.
  Bytes JoinWindow(VBOOL bExact, int32_t msFrom = kFromMs, int32_t msLen = kLenMs) {
    h.Join().ExactWindows(bExact);
    h.recorder.events.clear();
    h.Join().AudioFilesClear();
    h.Join().AudioFilesAdd(lead_, 0, 0);
    h.Join().AudioFilesAddMs(source_, msFrom, msLen);
    h.Join().Destination(h.File("out.wav"));
    h.RunJoin();
    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
    const Bytes out = WavDataChunk(h.File("out.wav")), lead = WavDataChunk(lead_);
    EXPECT_TRUE(std::equal(lead.begin(), lead.end(), out.begin()));
    return Slice(out, lead.size(), out.size() - lead.size());
  }

  // The source's frames from the window's start on, at the join's rate, as
  // an independent decoder gives them; nEarly frames before it as well.
  Bytes Reference(size_t nEarly) const {
    const Bytes whole =
        GetParam().bLossless ? WavDataChunk(tone_) : FfmpegDecode(source_, "s16le", kJoinRate, 1);
    return Slice(whole, (kFromFrame - nEarly) * kFrameBytes, (kLenFrames + nEarly) * kFrameBytes);
  }

  // The window starts at the reference's start: bit-exact, or at lag 0
  // within a few frames either way (the seek's slack aside). It is, to the
  // byte, what the same decoder gives from the whole second before, less
  // the frames up to the start.
  void ExpectStartsAtTheReference(const Bytes& window) {
    const size_t cbHead = std::min(window.size(), kLenFrames * kFrameBytes);
    ASSERT_GE(cbHead, 1000u);
    const Bytes head = Slice(window, 0, cbHead);
    if (GetParam().bLossless) {
      EXPECT_EQ(head, Slice(Reference(0), 0, cbHead));
    } else {
      const size_t nEarly = 8 + GetParam().nSeekSlackFrames;
      const LagMatch match = BestLag(Samples16(head), Samples16(Reference(nEarly)), 2 * nEarly);
      EXPECT_LE(std::max(match.lag, nEarly) - std::min(match.lag, nEarly),
                GetParam().nSeekSlackFrames);
      EXPECT_GT(match.correlation, 0.99);
    }
    const Bytes second = JoinWindow(VB_TRUE, 1000, 1000);
    EXPECT_EQ(head, Slice(second, (kFromFrame - kJoinRate) * kFrameBytes, cbHead));
  }

  // Those of the window's entry, of the join run last.
  void ExpectPercentsFrom0To100() const {
    const auto percents = h.recorder.PercentsOf(2);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
  }

  JoinHarness h;
  std::string lead_, tone_, source_;
};

TEST_P(MillisecondWindow, AnExactWindowHoldsItsFramesFromItsStartFrame) {
  const Bytes window = JoinWindow(VB_TRUE);
  ASSERT_EQ(window.size(), kLenFrames * kFrameBytes);
  ExpectPercentsFrom0To100();
  ExpectStartsAtTheReference(window);
}

TEST_P(MillisecondWindow, ADefaultWindowStartsOnTheSameFrame) {
  // It ends on the first block read past 1750 ms, whatever was dropped.
  const Bytes window = JoinWindow(VB_FALSE);
  ExpectPercentsFrom0To100();
  ExpectStartsAtTheReference(window);
}

INSTANTIATE_TEST_SUITE_P(Sources, MillisecondWindow, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.szName); });

TEST(MillisecondWindows, WholeSecondsGiveWhatTheSameWindowInSecondsGives) {
  if (!HaveTools()) GTEST_SKIP() << "needs sox, ffmpeg, flac and lame";
  JoinHarness h;
  const std::string a = h.Tone("a.wav", 44100, 2, 16, 4.0), b = h.Tone("b.wav", 48000, 2, 16, 4.0);
  h.Join().JoinTo(JOIN_TO_WAV);
  h.Join().SetWAVVals(44100, 2, 16);
  for (VBOOL bExact : {VB_FALSE, VB_TRUE}) {
    SCOPED_TRACE(bExact);
    h.Join().ExactWindows(bExact);
    const auto JoinBy = [&](const std::string& sOut, const std::function<void()>& add) {
      h.recorder.events.clear();
      h.Join().AudioFilesClear();
      add();
      h.Join().Destination(sOut);
      h.RunJoin();
      EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
      return ReadFileBytes(sOut);
    };
    const Bytes bySeconds = JoinBy(h.File("secs.wav"), [&] {
      h.Join().AudioFilesAdd(a, 1, 2);
      h.Join().AudioFilesAdd(b, 2, 0);
    });
    const Bytes byMs = JoinBy(h.File("ms.wav"), [&] {
      h.Join().AudioFilesAddMs(a, 1000, 2000);
      h.Join().AudioFilesAddMs(b, 2000, 0);
    });
    EXPECT_EQ(byMs, bySeconds);
  }
}

TEST(MillisecondWindows, AnItemReadsInMillisecondsAndInWholeSecondsDown) {
  JoinHarness h;
  h.Join().AudioFilesAddMs("a.wav", 1999, 250);
  h.Join().AudioFilesAdd("b.wav", 3, 4);
  h.Join().AudioFilesAddMs("c.wav", -1500, 0);
  struct Case {
    int32_t lItem, msFrom, msLen, lFromSecs, lLenSecs;
  };
  for (const Case& c :
       {Case{1, 1999, 250, 1, 0}, Case{2, 3000, 4000, 3, 4}, Case{3, -1500, 0, -2, 0}}) {
    SCOPED_TRACE(c.lItem);
    int32_t msFrom = 0, msLen = 0, lFrom = 0, lLen = 0;
    const std::string sMs = h.Join().AudioFilesItemMs(c.lItem, msFrom, msLen);
    EXPECT_EQ(h.Join().AudioFilesItem(c.lItem, lFrom, lLen), sMs);
    EXPECT_EQ(std::vector<int32_t>({msFrom, msLen, lFrom, lLen}),
              std::vector<int32_t>({c.msFrom, c.msLen, c.lFromSecs, c.lLenSecs}));
  }
  int32_t msFrom = 0, msLen = 0;
  EXPECT_THROW(h.Join().AudioFilesItemMs(4, msFrom, msLen), ComponentError);
}

} // namespace
} // namespace trackfuse::test
