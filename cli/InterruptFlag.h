#pragma once
// Catches the first SIGINT, SIGTERM or SIGHUP as a request to stop and
// remembers which it was; any second one takes the default action and ends
// the process at once. A signal that was ignored when the program started
// (a background job, nohup) stays ignored. Restores the previous handlers
// when it goes.

#include <signal.h>

namespace trackfuse::cli {

class InterruptFlag {
public:
  InterruptFlag();
  ~InterruptFlag();
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;

  bool Raised() const;
  // The signal that asked to stop; 0 when none came.
  int Signal() const;
};

} // namespace trackfuse::cli
