// Hosts that do what hosts do: handlers that throw, the next join started
// from the last one's final event, a Cancel at any event, a component
// released from a handler.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/WavFiles.h"
#include "trackfuse/JoinErrors.h"

namespace trackfuse::test {
namespace {

struct HostFault : std::runtime_error {
  HostFault() : std::runtime_error("the host's handler failed") {}
};

// Whether this process holds a descriptor of sPath.
bool HoldsOpen(const std::string& sPath) {
  const std::filesystem::path target = std::filesystem::canonical(sPath);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) == target) return true;
  }
  return false;
}

// Records like the harness and lets a test act inside any event.
class ActingEvents : public EventRecorder {
public:
  void Progress(int32_t lTrack, int32_t lPercent) override {
    EventRecorder::Progress(lTrack, lPercent);
    if (onProgressAct) onProgressAct(lTrack, lPercent);
  }
  void Done() override {
    EventRecorder::Done();
    if (onFinal) onFinal("Done");
  }
  void Aborted() override {
    EventRecorder::Aborted();
    if (onFinal) onFinal("Aborted");
  }
  void Error(int32_t lErrNum, const std::string& s) override {
    EventRecorder::Error(lErrNum, s);
    if (onError) onError(lErrNum, s);
  }
  void Reset() {
    events.clear();
    onProgressAct = nullptr;
    onFinal = nullptr;
    onError = nullptr;
  }
  std::function<void(int32_t, int32_t)> onProgressAct;
  std::function<void(const std::string&)> onFinal;
  std::function<void(int32_t, const std::string&)> onError;
};

// Public: the cases' actions reach into the fixture.
class HostSafety : public ::testing::Test {
public:
  void SetUp() override {
    CreateComponent();
    a = Tone("a.wav", 1.0);
    b = Tone("b.wav", 1.5);
    c = Tone("c.wav", 0.5);
    missing = dir.File("missing.wav");
  }
  // A component on this fixture's host, writing WAV to Out().
  void CreateComponent() {
    join_ = CreateAudioJoin();
    events.join = join_.get();
    join_->SetHost(&loop, &events);
    ASSERT_EQ(join_->Init(), 0);
    join_->JoinTo(JOIN_TO_WAV);
    join_->Destination(Out());
  }
  std::string Tone(const std::string& name, double seconds) {
    const std::string path = dir.File(name);
    SoxTone(path, 44100, 2, 16, seconds);
    return path;
  }
  std::string Out() const { return dir.File("out.wav"); }
  void List(const std::vector<std::string>& entries) {
    join_->AudioFilesClear();
    for (const std::string& e : entries)
      join_->AudioFilesAdd(e, -1, -1);
  }
  void Start() {
    join_->JoinAudioFiles();
    loop.Run();
  }
  // The component can still join: a fresh list to Done.
  void ExpectAnotherJoinWorks() {
    events.Reset();
    List({a, c});
    Start();
    EXPECT_EQ(events.Outcomes(), std::vector<std::string>{"Done"});
    EXPECT_EQ(WavDataChunk(Out()), Concat({WavDataChunk(a), WavDataChunk(c)}));
  }
  // The WAV written up to the fault is finished: its header counts what the
  // file holds, and ffmpeg reads it to the end without a complaint.
  void ExpectFinishedOutput() {
    const Bytes data = WavDataChunk(Out());
    EXPECT_GT(data.size(), 0u);
    EXPECT_EQ(data.size() % 4, 0u);
    const Bytes file = ReadFileBytes(Out());
    ASSERT_GE(file.size(), 8u);
    const uint32_t cbRiff = file[4] | file[5] << 8 | file[6] << 16 | uint32_t{file[7]} << 24;
    EXPECT_EQ(cbRiff + 8u, file.size());
    EXPECT_EQ(FfmpegComplaints(Out()), "");
  }

  TempDir dir;
  RunLoop loop;
  ActingEvents events;
  AudioJoinPtr join_;
  std::string a, b, c, missing;
};

TEST_F(HostSafety, AHandlerThatThrowsUnwindsTheJoinAndTheExceptionReachesTheHost) {
  struct Case {
    const char* name;
    std::function<void(HostSafety&)> arm;
  };
  const Case cases[] = {
      {"Progress",
       [](HostSafety& t) {
         t.events.onProgressAct = [](int32_t lTrack, int32_t lPercent) {
           if (lTrack == 3 && lPercent >= 20) throw HostFault();
         };
       }},
      // The component's own error type, too, is the host's here: no Error
      // event may stand for it.
      {"Progress, the component's error type",
       [](HostSafety& t) {
         t.events.onProgressAct = [](int32_t lTrack, int32_t lPercent) {
           if (lTrack == 3 && lPercent >= 20) throw ComponentError(5, "host");
         };
       }},
      {"the Error of a skipped entry",
       [](HostSafety& t) {
         t.events.onError = [](int32_t, const std::string&) { throw HostFault(); };
       }},
      // A task of the host's loop, run at a yield of the join.
      {"a task run at a yield",
       [](HostSafety& t) {
         t.events.onProgressAct = [&t](int32_t lTrack, int32_t lPercent) {
           if (lTrack == 3 && lPercent >= 20) t.loop.Post([] { throw HostFault(); });
         };
       }},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    events.Reset();
    List({a, missing, b, c});
    testCase.arm(*this);
    join_->JoinAudioFiles();
    bool bReached = false;
    try {
      loop.Run();
    } catch (const HostFault&) {
      bReached = true;
    } catch (const ComponentError& e) {
      bReached = std::string(e.what()) == "host";
    }
    EXPECT_TRUE(bReached);
    // No final event: the host's exception ended the join.
    for (const std::string& outcome : events.Outcomes())
      EXPECT_EQ(outcome.rfind("Error 1:", 0), 0u) << outcome;
    EXPECT_FALSE(HoldsOpen(Out())) << "the output is closed";
    ExpectFinishedOutput();
    // Idle and usable: every call a running join refuses works again.
    EXPECT_NO_THROW(join_->AudioFilesAdd(a, -1, -1));
    EXPECT_NO_THROW(join_->DeInit());
    EXPECT_EQ(join_->Init(), 0);
    join_->JoinTo(JOIN_TO_WAV);
    ExpectAnotherJoinWorks();
  }
}

TEST_F(HostSafety, AFinalEventThatThrowsLeavesTheComponentIdle) {
  List({a, c});
  events.onFinal = [](const std::string&) { throw HostFault(); };
  join_->JoinAudioFiles();
  EXPECT_THROW(loop.Run(), HostFault);
  EXPECT_EQ(events.Outcomes(), std::vector<std::string>{"Done"});
  ExpectAnotherJoinWorks();
}

TEST_F(HostSafety, AComponentReleasedInAThrowingHandlerIsGone) {
  List({a, b});
  events.onProgressAct = [this](int32_t lTrack, int32_t) {
    if (lTrack != 2) return;
    join_.reset();
    throw HostFault();
  };
  join_->JoinAudioFiles();
  EXPECT_THROW(loop.Run(), HostFault);
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "no component is alive";
  ExpectFinishedOutput();
}

TEST_F(HostSafety, AComponentReleasedInItsFinalEventIsGone) {
  for (const bool bNothingToJoin : {false, true}) {
    SCOPED_TRACE(bNothingToJoin ? "Error(1, \"Nothing to join.\")" : "Done");
    if (!join_) {
      CreateComponent();
      ASSERT_FALSE(HasFatalFailure());
    }
    events.Reset();
    List(bNothingToJoin ? std::vector<std::string>{a} : std::vector<std::string>{a, c});
    events.onFinal = [this](const std::string&) { join_.reset(); };
    events.onError = [this](int32_t, const std::string&) { join_.reset(); };
    Start();
    EXPECT_FALSE(join_);
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << "no component is alive";
  }
  ExpectFinishedOutput();
}

// The join is over when its final event is raised: the next one can start
// there, and the list and the encoders can change.
TEST_F(HostSafety, TheNextJoinStartsFromInsideTheFinalEvent) {
  struct Case {
    const char* name;
    std::vector<std::string> first;
    bool bCancel;
    std::string finalEvent;
  };
  const Case cases[] = {
      {"Done", {a, b}, false, "Done"},
      {"Aborted", {a, b}, true, "Aborted"},
      {"Error(1, \"Nothing to join.\")", {a}, false, "Error 1: Nothing to join."},
      {"an Error that ends the join", {missing, a}, false, "Error 1: Can't open source file"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    events.Reset();
    List(testCase.first);
    if (testCase.bCancel) events.onProgressAct = [this](int32_t, int32_t) { join_->Cancel(); };
    int nFinals = 0;
    const auto StartNext = [&] {
      if (++nFinals > 1) return;
      events.onProgressAct = nullptr;
      // Every call a running join refuses, then the next join.
      join_->AudioFilesClear();
      join_->DeInit();
      ASSERT_EQ(join_->Init(), 0);
      join_->JoinTo(JOIN_TO_WAV);
      join_->Destination(Out());
      join_->AudioFilesAdd(c, -1, -1);
      join_->AudioFilesAdd(a, -1, -1);
      join_->JoinAudioFiles();
    };
    events.onFinal = [&](const std::string&) { StartNext(); };
    events.onError = [&](int32_t, const std::string& s) {
      if (s == kErrNothingToJoin.sText || s == kErrCantOpenSource.sText) StartNext();
    };
    Start();
    const std::vector<std::string> outcomes = events.Outcomes();
    ASSERT_FALSE(outcomes.empty());
    EXPECT_EQ(outcomes.back(), "Done");
    EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), testCase.finalEvent), outcomes.end());
    EXPECT_EQ(WavDataChunk(Out()), Concat({WavDataChunk(c), WavDataChunk(a)}));
    events.Reset();
  }
}

// A join that a Cancel stopped before its last entry is Aborted, whichever
// event the Cancel came in.
TEST_F(HostSafety, ACancelBeforeTheLastEntryAlwaysAborts) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::function<void(HostSafety&)> arm;
    std::string outcome;
  };
  const auto CancelInErrors = [](HostSafety& t) {
    t.events.onError = [&t](int32_t, const std::string&) { t.join_->Cancel(); };
  };
  const Case cases[] = {
      {"the last Progress of the first entry",
       {a, missing, b, c},
       [](HostSafety& t) {
         t.events.onProgressAct = [&t](int32_t lTrack, int32_t lPercent) {
           if (lTrack == 1 && lPercent == 100) t.join_->Cancel();
         };
       },
       "Aborted"},
      {"the Error of a skipped entry", {a, missing, b, c}, CancelInErrors, "Aborted"},
      // The last entry skipped: nothing is left out, the join is whole.
      {"the Error of a skipped last entry", {a, b, c, missing}, CancelInErrors, "Done"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    events.Reset();
    List(testCase.entries);
    testCase.arm(*this);
    Start();
    const std::vector<std::string> outcomes = events.Outcomes();
    ASSERT_FALSE(outcomes.empty());
    EXPECT_EQ(outcomes.back(), testCase.outcome);
    const Bytes data = WavDataChunk(Out());
    if (testCase.outcome == "Aborted")
      EXPECT_LE(data.size(), WavDataChunk(a).size()) << "nothing after the first entry";
    else
      EXPECT_EQ(data, Concat({WavDataChunk(a), WavDataChunk(b), WavDataChunk(c)}));
  }
}

} // namespace
} // namespace trackfuse::test
