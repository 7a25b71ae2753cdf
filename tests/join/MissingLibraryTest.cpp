// A codec library that is not installed makes only its own formats fail:
// the component still starts, and every other target and source joins.

#include <gtest/gtest.h>

#include <memory>

#include "Control/stream/cDLL.h"
#include "tests/component/JoinHarness.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

struct TargetCase {
  eJoinTo eTarget;
  const char* szExtension;
};
constexpr TargetCase kTargets[] = {
    {JOIN_TO_WAV, "wav"}, {JOIN_TO_MP3, "mp3"},   {JOIN_TO_OGG, "ogg"},   {JOIN_TO_WMA, "wma"},
    {JOIN_TO_APE, "ape"}, {JOIN_TO_OPUS, "opus"}, {JOIN_TO_FLAC, "flac"},
};

constexpr const char* kCantInit = "Error 6: Can't init formats conversion";
// The Monkey's Audio library is loaded by its first call, as the run time
// loads a library: its absence is that call's error.
constexpr const char* kNoMacLibrary = "Error 53: File not found: MACDll.dll";

// Each missing library and the targets it takes away.
struct MissingCase {
  const char* szLibrary;
  std::vector<eJoinTo> lost;
  const char* szOutcome = kCantInit;
};

TEST(MissingLibrary, OnlyTheFormatsThatNeedItFail) {
  const MissingCase cases[] = {
      {"lame_enc.dll", {JOIN_TO_MP3}},
      {"vorbis.dll", {JOIN_TO_OGG}},
      {"ogg.dll", {JOIN_TO_OGG}},
      {"libsndfile.dll", {}},
      {"vorbisfile.dll", {}},
      {"wmvcore.dll", {JOIN_TO_WMA}},
      {"MACDll.dll", {JOIN_TO_APE}, kNoMacLibrary},
      {"opusenc.dll", {JOIN_TO_OPUS}},
      {"libFLAC.dll", {JOIN_TO_FLAC}},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.szLibrary);
    cDLL::ScopedRedirect missing(c.szLibrary, {"libtrackfuse-no-such-library.so"});
    JoinHarness h; // created and initialised without the library
    const std::string a = h.Tone("a.wav", 22050, 2, 16, 0.3);
    for (const TargetCase& t : kTargets) {
      SCOPED_TRACE(t.szExtension);
      const bool bLost = std::find(c.lost.begin(), c.lost.end(), t.eTarget) != c.lost.end();
      const std::string out = h.File(std::string("out.") + t.szExtension);
      h.Join().JoinTo(t.eTarget);
      // Without the service there is no format to select.
      if (t.eTarget == JOIN_TO_WMA) {
        EXPECT_EQ(IsTrue(h.Join().SetWMAVals(0, 0)), !bLost);
      }
      if (t.eTarget == JOIN_TO_APE) h.Join().SetAPE(1);
      h.JoinInto(out, {a, a});
      if (bLost) {
        EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{c.szOutcome});
        EXPECT_FALSE(PathExists(out));
      } else {
        EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Done"});
        EXPECT_GT(FileSizeOf(out), 0);
      }
    }
  }
}

TEST(MissingLibrary, SourcesOfAMissingLibraryAreRefusedAndTheOthersStillJoin) {
  if (!HaveTool("sox")) GTEST_SKIP() << "needs sox";
  struct SourceCase {
    const char* szLibrary;
    const char* szLostSource;
    const char* szCommand; // makes {out} from {in}
    const char* szOutcome = "Error 1: Can't open source file";
  };
  const SourceCase cases[] = {
      {"libsndfile.dll", "a.flac", "sox {in} {out}"},
      {"vorbisfile.dll", "a.ogg", "sox {in} {out}"},
      {"vorbis.dll", "a.ogg", "sox {in} {out}"},
      {"wmvcore.dll", "a.wma", "ffmpeg -v error -nostdin -i {in} -c:a wmav2 {out}"},
      {"wmvcore.dll", "a.mp3", "lame --quiet {in} {out}"},
      {"MACDll.dll", "a.ape", "jmac c2 {in} {out} >/dev/null", kNoMacLibrary},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.szLibrary);
    cDLL::ScopedRedirect missing(c.szLibrary, {"libtrackfuse-no-such-library.so"});
    JoinHarness h;
    const std::string wav = h.Tone("a.wav", 44100, 2, 16, 0.3);
    const std::string lost = h.File(c.szLostSource);
    RunOrFail(ExpandCommand(c.szCommand, wav, lost));
    h.Join().JoinTo(JOIN_TO_WAV);

    h.JoinInto(h.File("first.wav"), {lost, wav});
    EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{c.szOutcome});
    // A later entry that cannot be read is reported, and the rest still joins.
    h.JoinInto(h.File("later.wav"), {wav, lost, wav});
    EXPECT_EQ(h.recorder.Outcomes(), (std::vector<std::string>{c.szOutcome, "Done"}));
  }
}

} // namespace
} // namespace trackfuse::test
