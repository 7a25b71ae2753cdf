#pragma once
// Catches the first SIGINT as a request to stop; a second one takes the
// default action and ends the process at once. Restores the previous
// handler when it goes.

#include <signal.h>

namespace trackfuse::cli {

class InterruptFlag {
public:
  InterruptFlag();
  ~InterruptFlag();
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;

  bool Raised() const;

private:
  struct sigaction previous_;
};

} // namespace trackfuse::cli
