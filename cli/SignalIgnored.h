#pragma once
// A signal ignored for a scope; what was there before comes back at its end.

#include <csignal>

namespace trackfuse::cli {

class SignalIgnored {
public:
  explicit SignalIgnored(int iSignal) : iSignal_(iSignal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    bRestore_ = sigaction(iSignal_, &ignore, &previous_) == 0;
  }
  ~SignalIgnored() {
    if (bRestore_) sigaction(iSignal_, &previous_, nullptr);
  }
  SignalIgnored(const SignalIgnored&) = delete;
  SignalIgnored& operator=(const SignalIgnored&) = delete;

private:
  int iSignal_;
  struct sigaction previous_ {};
  bool bRestore_ = false;
};

} // namespace trackfuse::cli
