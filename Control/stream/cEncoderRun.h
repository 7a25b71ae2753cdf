#pragma once
// The run state every encoder shares: idle until Init succeeds, running until
// DeInit, failed from the first fault of the output on. A failed run takes no
// more blocks; DeInit still finishes the file to what it holds.

#include <cstdint>
#include <string>

#include "Control/stream/cEncoderTags.h"

namespace trackfuse {

class cEncoderRun : public cEncoderTags {
public:
  // Result codes every encoder gives alike.
  static constexpr int32_t kErrNotStarted = 2;
  static constexpr int32_t kErrWriteFailed = 9;

  EncoderFault Fault() const override { return fault_; }

protected:
  enum class RunState { kIdle, kRunning, kFailed };

  RunState State() const { return state_; }
  bool Running() const { return state_ == RunState::kRunning; }
  // Idle and failed runs alike hold an output to finish until EndRun.
  bool Started() const { return state_ != RunState::kIdle; }

  // Init succeeded: a new run, with no fault yet.
  void BeginRun() {
    state_ = RunState::kRunning;
    fault_ = {};
  }
  // The first fault fails the run and is kept; later ones are its echoes.
  // Returns the kept fault's code.
  int32_t FailRun(int32_t lCode, int iErrno = 0) {
    if (state_ != RunState::kFailed) {
      state_ = RunState::kFailed;
      fault_ = {lCode, iErrno};
    }
    return fault_.lCode;
  }
  int32_t FailWrite(int iErrno) { return FailRun(kErrWriteFailed, iErrno); }
  // What a block meets before it is encoded: 0 while running.
  int32_t Gate() const {
    if (state_ == RunState::kIdle) return kErrNotStarted;
    return state_ == RunState::kFailed ? fault_.lCode : 0;
  }
  // DeInit is done: idle again. The fault stays readable until the next run.
  void EndRun() { state_ = RunState::kIdle; }

private:
  RunState state_ = RunState::kIdle;
  EncoderFault fault_;
};

} // namespace trackfuse
