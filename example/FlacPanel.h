#pragma once
// froToFLAC: the FLAC compression level.

#include "TargetPanel.h"

class QComboBox;

namespace trackfuse::example {

class FlacPanel final : public TargetPanel {
public:
  explicit FlacPanel(QWidget* pParent);
  void Apply(IAudioJoin& join) const override;

private:
  QComboBox* level_;
};

} // namespace trackfuse::example
