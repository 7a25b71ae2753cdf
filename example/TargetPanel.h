#pragma once
// One target's settings inside PicStatus: a panel builds its controls with
// their start values and turns them into the component's settings call.

#include <QWidget>

#include "trackfuse/AudioJoin.h"

namespace trackfuse::example {

class TargetPanel : public QWidget {
public:
  TargetPanel(const QString& sObjectName, QWidget* pParent) : QWidget(pParent) {
    setObjectName(sObjectName);
  }

  // The settings call of this target, from the panel's controls.
  virtual void Apply(IAudioJoin& join) const = 0;
};

} // namespace trackfuse::example
