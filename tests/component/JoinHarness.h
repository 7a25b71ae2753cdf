#pragma once
// A host for the component in tests: the plain run loop, an event recorder
// and a temporary folder.

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "trackfuse/Component.h"
#include "trackfuse/RunLoop.h"

namespace trackfuse::test {

struct RecordedEvent {
  std::string name; // "Progress", "Done", "Aborted", "Error"
  int32_t a = 0;    // lTrack or lErrNum
  int32_t b = 0;    // lPercent
  std::string text;
  ErrorDetail detail; // of an Error: the component's LastErrorDetail() as it was raised
};

class EventRecorder : public IAudioJoinEvents {
public:
  void Progress(int32_t lTrack, int32_t lPercent) override {
    events.push_back({"Progress", lTrack, lPercent, {}, {}});
    if (onProgress) onProgress(lTrack, lPercent);
  }
  void Done() override { events.push_back({"Done", 0, 0, {}, {}}); }
  void Aborted() override { events.push_back({"Aborted", 0, 0, {}, {}}); }
  void Error(int32_t lErrNum, const std::string& s) override {
    events.push_back({"Error", lErrNum, 0, s, join ? join->LastErrorDetail() : ErrorDetail{}});
  }
  // The catalogue's names, kept apart from the join's events.
  void TagCodecs(const std::string& s) override { tagCodecs.push_back(s); }
  void TagFormats(const std::string& s) override { tagFormats.push_back(s); }

  // Everything but Progress, as "Error 1: text", "Done", "Aborted".
  std::vector<std::string> Outcomes() const;
  std::vector<int32_t> PercentsOf(int32_t lTrack) const;

  // The details of the Error events, in order.
  std::vector<ErrorDetail> ErrorDetails() const;

  std::vector<RecordedEvent> events;
  std::vector<std::string> tagCodecs, tagFormats;
  std::function<void(int32_t, int32_t)> onProgress;
  const IAudioJoin* join = nullptr; // set by JoinHarness
};

class JoinHarness {
public:
  JoinHarness();
  ~JoinHarness() = default;

  IAudioJoin& Join() { return *join_; }
  // Starts the join and runs the loop until it has ended.
  void RunJoin();
  // A fresh list of whole entries joined into sDestination, events cleared first.
  void JoinInto(const std::string& sDestination, const std::vector<std::string>& entries);
  std::string File(const std::string& name) const { return dir_.File(name); }
  // A sox tone in the harness's folder; returns its path.
  std::string Tone(const std::string& name, uint32_t nRate, uint16_t nChannels, uint16_t nBits,
                   double seconds) const;

  TempDir dir_;
  RunLoop loop;
  EventRecorder recorder;

private:
  AudioJoinPtr join_;
};

// The join ended with error 6, its reason holding sReason, and sOut was
// never written.
void ExpectRefusedBeforeWriting(const EventRecorder& recorder, const std::string& sOut,
                                const std::string& sReason);

} // namespace trackfuse::test
