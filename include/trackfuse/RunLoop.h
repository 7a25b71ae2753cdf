#pragma once
// A plain message loop for hosts without a toolkit (the command line, tests):
// one-shot timers and posted tasks, run on the calling thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "trackfuse/HostSite.h"
#include "trackfuse/Types.h"

namespace trackfuse {

class TRACKFUSE_API RunLoop final : public IHostSite {
public:
  RunLoop();
  ~RunLoop() override;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  void OneShotTimer(int32_t msDelay, std::function<void()> fnTimer) override;
  void YieldToHost() override;

  // Runs tasks and timers until Quit() or until nothing is left to run.
  void Run();
  void Quit();

  // Queued to run at the next turn of the loop or the next yield.
  void Post(std::function<void()> fnTask);

  // Called at every yield and loop turn; lets a host poll its own inputs.
  void SetIdleHook(std::function<void()> fnIdle);

private:
  struct State;
  std::unique_ptr<State> state_;
  bool RunDue(bool bWaitForNext);
};

} // namespace trackfuse
