#include "InterruptFlag.h"

namespace trackfuse::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

volatile sig_atomic_t g_iSignal = 0;
struct sigaction g_previous[kStopSignalCount];
bool g_bCaught[kStopSignalCount] = {};

void RestorePrevious() {
  for (int i = 0; i < kStopSignalCount; ++i)
    if (g_bCaught[i]) sigaction(kStopSignals[i], &g_previous[i], nullptr);
}

void OnStopSignal(int iSignal) {
  if (g_iSignal == 0) g_iSignal = iSignal;
  // From here on any of them ends the process at once.
  RestorePrevious();
}

} // namespace

InterruptFlag::InterruptFlag() {
  g_iSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  // The handler runs to its end before another stop signal is taken.
  sigemptyset(&action.sa_mask);
  for (int iSignal : kStopSignals)
    sigaddset(&action.sa_mask, iSignal);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kStopSignalCount; ++i) {
    g_bCaught[i] = false;
    if (sigaction(kStopSignals[i], nullptr, &g_previous[i]) != 0) continue;
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    g_bCaught[i] = true; // before the handler can run
    g_bCaught[i] = sigaction(kStopSignals[i], &action, nullptr) == 0;
  }
}

InterruptFlag::~InterruptFlag() {
  RestorePrevious();
  for (bool& bCaught : g_bCaught)
    bCaught = false;
}

bool InterruptFlag::Raised() const { return g_iSignal != 0; }

int InterruptFlag::Signal() const { return g_iSignal; }

} // namespace trackfuse::cli
