#include "QtHostSite.h"

#include <QCoreApplication>
#include <QTimer>

namespace trackfuse::example {

void QtHostSite::OneShotTimer(int32_t msDelay, std::function<void()> fnTimer) {
  // Bound to this object: a timer that fires after the site is gone is dropped.
  QTimer::singleShot(msDelay, this, [this, fnTimer = std::move(fnTimer)] {
    fnTimer();
    emit TimerTaskEnded();
  });
}

void QtHostSite::YieldToHost() { QCoreApplication::processEvents(); }

} // namespace trackfuse::example
