/*
 * Runs queued tasks and one-shot timers on the thread that calls Run or YieldToHost. Each turn
 * calls the idle hook, then the tasks already queued, then the timers that are due. If nothing
 * ran, a turn made by Run sleeps for a short while or, with no work left, ends the loop.
 */
#include "trackfuse/RunLoop.h"

#include <deque>
#include <map>
#include <thread>

namespace trackfuse {

using Clock = std::chrono::steady_clock;

struct RunLoop::State {
  // Sorted by due time; timers due at the same moment run in the order they were added.
  std::multimap<Clock::time_point, std::function<void()>> timers;
  std::deque<std::function<void()>> tasks;
  std::function<void()> idleHook;
  bool bQuit = false;
};

RunLoop::RunLoop() : state_(std::make_unique<State>()) {}
RunLoop::~RunLoop() = default;

void RunLoop::OneShotTimer(int32_t msDelay, std::function<void()> fnTimer) {
  state_->timers.emplace(Clock::now() + std::chrono::milliseconds(msDelay < 0 ? 0 : msDelay),
                         std::move(fnTimer));
}

void RunLoop::Post(std::function<void()> fnTask) { state_->tasks.push_back(std::move(fnTask)); }
void RunLoop::SetIdleHook(std::function<void()> fnIdle) { state_->idleHook = std::move(fnIdle); }
void RunLoop::Quit() { state_->bQuit = true; }

void RunLoop::YieldToHost() { RunDue(false); }

bool RunLoop::RunDue(bool bWaitForNext) {
  State& s = *state_;
  if (s.idleHook) s.idleHook();

  bool bRan = false;
  // Tasks posted while these run wait for the next turn.
  for (size_t n = s.tasks.size(); n > 0 && !s.tasks.empty(); --n) {
    // Taken off the queue before the call, because a task may call YieldToHost: the nested turn
    // must not run it again, and may empty the queue, hence the second loop condition.
    auto task = std::move(s.tasks.front());
    s.tasks.pop_front();
    task();
    bRan = true;
  }
  while (!s.timers.empty() && s.timers.begin()->first <= Clock::now()) {
    auto timer = std::move(s.timers.begin()->second);
    s.timers.erase(s.timers.begin());
    timer();
    bRan = true;
  }
  if (bRan || !bWaitForNext) return true;
  if (s.timers.empty() && s.tasks.empty()) return false;
  if (!s.timers.empty()) {
    // Wake at least every 10 ms so the idle hook sees outside inputs.
    auto wake = std::min(s.timers.begin()->first, Clock::now() + std::chrono::milliseconds(10));
    std::this_thread::sleep_until(wake);
  }
  return true;
}

void RunLoop::Run() {
  // A Quit made before Run is forgotten here.
  state_->bQuit = false;
  while (!state_->bQuit && RunDue(true)) {
  }
}

} // namespace trackfuse
