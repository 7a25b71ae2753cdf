#include "InterruptFlag.h"

namespace trackfuse::cli {

namespace {

volatile sig_atomic_t g_bInterrupted = 0;

void OnInterrupt(int) { g_bInterrupted = 1; }

} // namespace

InterruptFlag::InterruptFlag() {
  g_bInterrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, &previous_);
}

InterruptFlag::~InterruptFlag() { sigaction(SIGINT, &previous_, nullptr); }

bool InterruptFlag::Raised() const { return g_bInterrupted != 0; }

} // namespace trackfuse::cli
