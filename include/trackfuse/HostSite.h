#pragma once
// What a host provides to the component: a one-shot timer and a yield to its
// message loop. Both are called on the host's own thread.

#include <cstdint>
#include <functional>

namespace trackfuse {

class IHostSite {
public:
  virtual ~IHostSite() = default;

  // Runs fnTimer once from the host's message loop, about msDelay later;
  // never from inside this call.
  virtual void OneShotTimer(int32_t msDelay, std::function<void()> fnTimer) = 0;

  // Lets the host handle its pending messages, then returns.
  virtual void YieldToHost() = 0;
};

} // namespace trackfuse
