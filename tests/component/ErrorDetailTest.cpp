// What the component says behind an Error: the file and the system's reason
// for outputs and sources that fail, and a dead output ending the join.

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/component/JoinHarness.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

class ErrorDetails : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("sox"));
    Join().JoinTo(JOIN_TO_WAV);
    Join().SetWAVVals(8000, 1, 16);
  }
  IAudioJoin& Join() { return h.Join(); }
  std::string Tone(const std::string& name, double secs) { return h.Tone(name, 8000, 1, 16, secs); }
  JoinHarness h;
};

TEST_F(ErrorDetails, AnOutputThatCannotBeCreatedSaysWhyAndLeavesTheInputs) {
  const std::string a = Tone("a.wav", 0.5);
  const Bytes before = ReadFileBytes(a);
  ASSERT_EQ(::mkdir(h.File("folder.wav").c_str(), 0755), 0);
  const struct {
    std::string sDestination, sReason;
  } cases[] = {
      {h.File("no/such/x.wav"),
       "cannot create " + h.File("no/such/x.wav") + ": No such file or directory"},
      {h.File("folder.wav"), "cannot create " + h.File("folder.wav") + ": Is a directory"},
      // The provisional header is written at once, so a full disk shows at the start.
      {"/dev/full", "cannot write /dev/full: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sDestination);
    h.JoinInto(c.sDestination, {a, a});
    EXPECT_EQ(h.recorder.Outcomes(),
              std::vector<std::string>{"Error 6: Can't init formats conversion"});
    ASSERT_EQ(h.recorder.ErrorDetails().size(), 1u);
    EXPECT_EQ(h.recorder.ErrorDetails()[0].sSource, "");
    EXPECT_EQ(h.recorder.ErrorDetails()[0].sReason, c.sReason);
    EXPECT_EQ(ReadFileBytes(a), before);
  }

  // The next error that has nothing behind it clears what the last one said.
  h.JoinInto(h.File("out.wav"), {a});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 1: Nothing to join."});
  EXPECT_EQ(Join().LastErrorDetail().sReason, "");
}

TEST_F(ErrorDetails, AnOutputThatFailsWhileWritingEndsTheJoinWithOneError) {
  // Without a header nothing is written at the start: the failure shows when
  // the buffered blocks first go out, in the join (a second of audio at the
  // latest) or when the file closes.
  Join().WriteWAVHeader(VB_FALSE);
  Join().SetWAVVals(8000, 1, 16);
  const std::string shortTone = Tone("short.wav", 0.25), longTone = Tone("long.wav", 20);
  const std::string sReason = "cannot write /dev/full: No space left on device";

  h.JoinInto("/dev/full", {shortTone, shortTone});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 9: Can't finish output file"});
  ASSERT_EQ(h.recorder.ErrorDetails().size(), 1u);
  EXPECT_EQ(h.recorder.ErrorDetails()[0].sReason, sReason);

  // 20 s at 8 kHz reach the file within the first entry.
  h.JoinInto("/dev/full", {longTone, longTone, longTone});
  EXPECT_EQ(h.recorder.Outcomes(), std::vector<std::string>{"Error 9: Can't encode audio"});
  ASSERT_EQ(h.recorder.ErrorDetails().size(), 1u);
  EXPECT_EQ(h.recorder.ErrorDetails()[0].sReason, sReason);
  for (const RecordedEvent& e : h.recorder.events)
    EXPECT_FALSE(e.name == "Progress" && e.a > 1) << "the join went on to entry " << e.a;
}

TEST_F(ErrorDetails, EveryErrorAboutASourceNamesItWithTheSystemsReason) {
  const std::string a = Tone("a.wav", 0.5);
  const std::string missing = h.File("missing.wav"), folder = h.File("folder.wav"),
                    garbage = h.File("garbage.wav");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  WriteFileBytes(garbage, {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});

  h.JoinInto(h.File("out.wav"), {a, missing, folder, garbage, a});
  EXPECT_EQ(
      h.recorder.Outcomes(),
      (std::vector<std::string>{"Error 1: File doen't exist", "Error 1: Can't open source file",
                                "Error 1: File doen't exist", "Error 1: Can't open source file",
                                "Error 1: Can't open source file", "Done"}));
  const std::vector<std::pair<std::string, std::string>> expected{
      {missing, "No such file or directory"},
      {missing, "No such file or directory"},
      {folder, "Is a directory"},
      {folder, "Is a directory"},
      {garbage, ""}, // the system had nothing to say: the file is just not WAV
  };
  std::vector<std::pair<std::string, std::string>> details;
  for (const ErrorDetail& d : h.recorder.ErrorDetails())
    details.emplace_back(d.sSource, d.sReason);
  EXPECT_EQ(details, expected);

  // The first entry fixes the output format: when it cannot be read, the
  // join ends there, still naming it.
  h.JoinInto(h.File("out.wav"), {missing, a});
  ASSERT_FALSE(h.recorder.ErrorDetails().empty());
  EXPECT_EQ(h.recorder.ErrorDetails().back().sSource, missing);
  EXPECT_EQ(h.recorder.Outcomes().back(), "Error 1: Can't open source file");
}

TEST_F(ErrorDetails, AnUnreadableSourceIsRefusedWithPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string a = Tone("a.wav", 0.5), locked = Tone("locked.wav", 0.5);
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  h.JoinInto(h.File("out.wav"), {a, locked});
  ASSERT_FALSE(h.recorder.ErrorDetails().empty());
  EXPECT_EQ(h.recorder.ErrorDetails().back().sSource, locked);
  EXPECT_EQ(h.recorder.ErrorDetails().back().sReason, "Permission denied");
}

} // namespace
} // namespace trackfuse::test
