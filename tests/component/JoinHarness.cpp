/*
 * Runs whole joins for the tests and turns the recorded events into values they can compare. The
 * constructor ties component, loop and recorder together; JoinInto then fills the list, and
 * RunJoin starts the join and runs the loop while events collect in the recorder. The queries
 * filter that one vector without changing it, so they describe the events since it was last
 * cleared.
 */
#include "tests/component/JoinHarness.h"
#include "tests/support/MediaTools.h"

#include <gtest/gtest.h>

namespace trackfuse::test {

std::vector<std::string> EventRecorder::Outcomes() const {
  std::vector<std::string> out;
  for (const auto& e : events) {
    if (e.name == "Progress") continue;
    out.push_back(e.name == "Error" ? "Error " + std::to_string(e.a) + ": " + e.text : e.name);
  }
  return out;
}

std::vector<int32_t> EventRecorder::PercentsOf(int32_t lTrack) const {
  std::vector<int32_t> out;
  for (const auto& e : events)
    if (e.name == "Progress" && e.a == lTrack) out.push_back(e.b);
  return out;
}

std::vector<ErrorDetail> EventRecorder::ErrorDetails() const {
  std::vector<ErrorDetail> out;
  for (const auto& e : events)
    if (e.name == "Error") out.push_back(e.detail);
  return out;
}

JoinHarness::JoinHarness() : join_(CreateAudioJoin()) {
  recorder.join = join_.get();
  join_->SetHost(&loop, &recorder);
  // ASSERT_EQ can't be used in a constructor, so a failed Init is recorded and the test goes on.
  EXPECT_EQ(join_->Init(), 0);
}

std::string JoinHarness::Tone(const std::string& name, uint32_t nRate, uint16_t nChannels,
                              uint16_t nBits, double seconds) const {
  const std::string path = File(name);
  SoxTone(path, nRate, nChannels, nBits, seconds);
  return path;
}

void JoinHarness::RunJoin() {
  join_->JoinAudioFiles();
  loop.Run();
}

void JoinHarness::JoinInto(const std::string& sDestination,
                           const std::vector<std::string>& entries) {
  // Only events, list and destination are replaced; target and format settings carry over to the
  // next join.
  recorder.events.clear();
  join_->AudioFilesClear();
  for (const std::string& e : entries)
    join_->AudioFilesAdd(e, -1, -1);
  join_->Destination(sDestination);
  RunJoin();
}

void ExpectRefusedBeforeWriting(const EventRecorder& recorder, const std::string& sOut,
                                const std::string& sReason) {
  // A mismatch returns here, so front() below is never called on an empty vector.
  ASSERT_EQ(recorder.Outcomes(),
            std::vector<std::string>{"Error 6: Can't init formats conversion"});
  const std::string sGiven = recorder.ErrorDetails().front().sReason;
  EXPECT_NE(sGiven.find(sReason), std::string::npos) << sGiven;
  EXPECT_FALSE(PathExists(sOut));
}

} // namespace trackfuse::test
