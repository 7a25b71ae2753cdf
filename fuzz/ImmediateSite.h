#pragma once
// A host site for fuzz runs: the component's start timer runs as soon as the
// join call has returned, as a fuzz run has nothing else to wait for.

#include <functional>
#include <utility>
#include <vector>

#include "trackfuse/Component.h"

namespace trackfuse::fuzz {

class ImmediateSite final : public IHostSite {
public:
  void OneShotTimer(int32_t, std::function<void()> fnTimer) override {
    pending_.push_back(std::move(fnTimer));
  }
  void YieldToHost() override {}
  void RunPending() {
    while (!pending_.empty()) {
      auto fnTimer = std::move(pending_.back());
      pending_.pop_back();
      fnTimer();
    }
  }

private:
  std::vector<std::function<void()>> pending_;
};

} // namespace trackfuse::fuzz
