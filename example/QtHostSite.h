#pragma once
// The component's site in a Qt program: its timer is a Qt single-shot timer
// and its yield lets Qt handle what is pending.

#include <QObject>

#include "trackfuse/HostSite.h"

namespace trackfuse::example {

class QtHostSite final : public QObject, public IHostSite {
  Q_OBJECT

public:
  void OneShotTimer(int32_t msDelay, std::function<void()> fnTimer) override;
  void YieldToHost() override;

signals:
  // A timer task has returned. The component starts a join from its timer
  // and runs it to its end inside, so this is where a join is over and the
  // component takes calls again.
  void TimerTaskEnded();
};

} // namespace trackfuse::example
